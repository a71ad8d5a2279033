#include "batch/StringTable.h"

std::string LoadResString(unsigned id)
{
    switch (id) {
    case IDS_ABOUTBOX: return "ﾊﾞｰｼﾞｮﾝ情報(Pelto) (&A)...";
    case IDS_OVERWRITE: return "ファイル \"%s\" が存在します。\n上書きしてよろしいですか?";
    case IDS_REGISTRY_KEY: return "Kestrova";
    case IDS_CANNOT_OPEN: return "ファイル \"%s\" が開けません。";
    case IDS_SELECT_FOLDER: return "ファイル保存フォルダの選択";
    case IDS_TOO_MANY_FILES: return "ファイル名の変更保存が出来ません。\nファイルが多すぎます。";
    case IDS_CANNOT_WRITE: return "ファイル \"%s\" に書き込めません。";
    case IDS_CANNOT_START: return "変換を開始できません。スレッドを作成できませんでした。";
    case IDS_UNKNOWN_INPUT_ENCODING: return "入力の文字コード \"%s\" は使えません。\nauto か文字コード名を入力してください。";
    case IDS_UNKNOWN_OUTPUT_ENCODING: return "出力の文字コード \"%s\" は使えません。\nauto か文字コード名を入力してください。";
    case IDS_OUTSIDE_MIRROR_ROOT: return "ファイル \"%s\" はミラーするフォルダの外にあるため、変換できません。";
    case IDS_OUTPUT_IS_INPUT: return "ファイル \"%s\" は変換する入力のファイルなので、上書きできません。";
    case IDS_LINK_IN_OUTPUT_FOLDER: return "ファイル \"%s\" の保存先のフォルダにリンクがあるため、保存できません。";
    default: return std::string();
    }
}
