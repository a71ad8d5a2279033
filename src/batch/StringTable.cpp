#include "batch/StringTable.h"

namespace {

// One string of the table: its id and its text in each language.
struct SStringRow {
    unsigned m_nId;
    const char* m_pszJapanese;
    const char* m_pszEnglish;
};

// Adding a string: its IDS_ constant in StringTable.h and its row here,
// with both texts.
constexpr SStringRow STRING_TABLE[] = {
    {IDS_ABOUTBOX,
     "ﾊﾞｰｼﾞｮﾝ情報(Pelto) (&A)...",
     "&About Pelto..."},
    {IDS_OVERWRITE,
     "ファイル \"%s\" が存在します。\n上書きしてよろしいですか?",
     "File \"%s\" already exists.\nOverwrite it?"},
    {IDS_REGISTRY_KEY,
     "Kestrova",
     "Kestrova"},
    {IDS_CANNOT_OPEN,
     "ファイル \"%s\" が開けません。",
     "Cannot open file \"%s\"."},
    {IDS_SELECT_FOLDER,
     "ファイル保存フォルダの選択",
     "Select the folder to save files in"},
    {IDS_TOO_MANY_FILES,
     "ファイル名の変更保存が出来ません。\nファイルが多すぎます。",
     "Cannot save the file under a new name.\nThere are too many files."},
    {IDS_CANNOT_WRITE,
     "ファイル \"%s\" に書き込めません。",
     "Cannot write to file \"%s\"."},
    {IDS_CANNOT_START,
     "変換を開始できません。スレッドを作成できませんでした。",
     "Cannot start the conversion: no thread could be created."},
    {IDS_UNKNOWN_INPUT_ENCODING,
     "入力の文字コード \"%s\" は使えません。\nauto か文字コード名を入力してください。",
     "Input encoding \"%s\" is not supported.\nEnter auto or the name of an encoding."},
    {IDS_UNKNOWN_OUTPUT_ENCODING,
     "出力の文字コード \"%s\" は使えません。\nauto か文字コード名を入力してください。",
     "Output encoding \"%s\" is not supported.\nEnter auto or the name of an encoding."},
    {IDS_OUTSIDE_MIRROR_ROOT,
     "ファイル \"%s\" はミラーするフォルダの外にあるため、変換できません。",
     "Cannot convert file \"%s\": it lies outside the mirror root."},
    {IDS_OUTPUT_IS_INPUT,
     "ファイル \"%s\" は変換する入力のファイルなので、上書きできません。",
     "Cannot write file \"%s\": it is one of the files being converted."},
    {IDS_LINK_IN_OUTPUT_FOLDER,
     "ファイル \"%s\" の保存先のフォルダにリンクがあるため、保存できません。",
     "Cannot save file \"%s\": its folder in the output folder is a link."},
    {IDS_WARC_FAULT,
     "%s: %llu バイト目のレコードは変換できません: %s",
     "%s: the record at byte %llu cannot be converted: %s"},
    {IDS_WARC_MORE_FAULTS,
     "%s: ほかに %llu 件のレコードが変換できません (最初の %u 件は上に示しました)",
     "%s: %llu more records cannot be converted (the first %u are named above)"},
    {IDS_CRAWL_SUMMARY,
     "レコード %llu 件読み込み、%llu 件変換、%llu 件スキップ (%s)、%llu 件失敗; 入力 %llu バイト、出力 %llu バイト; 文字コードの決定: %s",
     "records: %llu read, %llu converted, %llu skipped (%s), %llu failed; %llu bytes in, %llu bytes out; encoding steps: %s"},
    {IDS_SUMMARY,
     "%llu 件変換、%llu 件スキップ、%llu 件失敗 (%.1f 秒)",
     "%llu converted, %llu skipped, %llu failed in %.1f s"},
    {IDS_STOPPED,
     "%s: シグナル %d (%s) で中止しました: %d 件変換、%zu 件未変換",
     "%s: stopped by signal %d (%s): %d converted, %zu not converted"},
    {IDS_CANNOT_READ_STDIN,
     "pelto: 標準入力を読み込めません。",
     "pelto: cannot read the standard input"},
    {IDS_CANNOT_WRITE_STDOUT,
     "pelto: 標準出力に書き込めません。",
     "pelto: cannot write to the standard output"},
    {IDS_STDOUT_WRITE_FAILED,
     "pelto: 標準出力への書き込みに失敗しました。",
     "pelto: writing to the standard output failed"},
    {IDS_PROGRESS,
     "%llu/%llu ファイル  %u%%  %.1f MB/s  残り %s",
     "%llu/%llu files  %u%%  %.1f MB/s  %s left"},
};

}  // namespace

std::string LoadResString(unsigned id, ELanguage language)
{
    for (const SStringRow& row : STRING_TABLE) {
        if (row.m_nId == id)
            return language == ELanguage::Japanese ? row.m_pszJapanese : row.m_pszEnglish;
    }
    return std::string();
}

std::string LoadResString(unsigned id)
{
    return LoadResString(id, ELanguage::Japanese);
}
