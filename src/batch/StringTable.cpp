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
     "バージョン情報(Pelto) (&A)...",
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
    {IDS_CLOSE, "閉じる", "Close"},
    {IDS_DROP_HINT,
     "HTMLファイルをドラッグして、このダイアログにドロップしてください。",
     "Drag HTML files and drop them on this dialog."},
    {IDS_DROP_HERE, "ここにHTMLファイルをドロップ", "Drag & drop HTML file here."},
    {IDS_READY, "準備完了", "Ready"},
    {IDS_CONVERTING, "変換中...", "Converting..."},
    {IDS_DONE, "完了", "Done."},
    {IDS_PAGE_WIDTH, "ページ幅", "Page width"},
    {IDS_CHARACTERS, "文字", "chars"},
    {IDS_SCRIPT, "SCRIPTタグ内の文字列を取り出す", "Keep the strings of SCRIPT tags"},
    {IDS_COMMENT, "コメントを残す", "Keep comments"},
    {IDS_SAME_FOLDER, "HTMLと同じフォルダにファイルを保存", "Save files in the HTML file's folder"},
    {IDS_SAVE_FOLDER, "ファイル保存フォルダ", "Save folder"},
    {IDS_BROWSE, "参照...", "Browse..."},
    {IDS_RENAME_SAVE, "同名ファイル存在時には名前を変えて保存", "Save under a new name when the file exists"},
    {IDS_OPTION_GROUP, "変換の設定", "Conversion"},
    {IDS_LAYOUT, "レイアウト", "Layout"},
    {IDS_LAYOUT_AUTO, "自動 (ページで判定)", "Automatic (by the page)"},
    {IDS_LAYOUT_TIP,
     "自動: <!DOCTYPE html> で始まるページと、どこかに新しいタグ "
     "(article, aside, audio, canvas, details, dialog, figcaption, figure, "
     "footer, header, main, mark, nav, picture, section, source, summary, "
     "svg, template, time, video の開始タグ) か <meta charset> か "
     "<meta name=\"viewport\"> を含むページは HTML5、ほかのページは従来のレイアウト",
     "Automatic: a page that starts with <!DOCTYPE html> or holds a new tag somewhere "
     "(the start tag of article, aside, audio, canvas, details, dialog, figcaption, figure, "
     "footer, header, main, mark, nav, picture, section, source, summary, "
     "svg, template, time or video), <meta charset> or "
     "<meta name=\"viewport\"> gets the HTML5 layout, any other page the classic one"},
    {IDS_HIDDEN, "隠し要素", "Hidden"},
    {IDS_HIDDEN_DROP, "書かない", "Leave out"},
    {IDS_HIDDEN_KEEP, "書く", "Write"},
    {IDS_HIDDEN_TIP,
     "HTML5 のレイアウトで、hidden・aria-hidden=\"true\"・display: none・"
     "visibility: hidden で隠された要素を中身ごと書かないか、ほかの文字と同じく書くか",
     "In the HTML5 layout, whether elements hidden by hidden, aria-hidden=\"true\", display: none "
     "or visibility: hidden are left out with their content or written like any other text"},
    {IDS_IMAGES, "画像", "Images"},
    {IDS_IMAGES_NONE, "書かない", "Leave out"},
    {IDS_IMAGES_ALT, "代替文字", "Alt text"},
    {IDS_IMAGES_TIP,
     "HTML5 のレイアウトで、img と area の alt の文字を [alt の文字] としてその場所に書くか",
     "In the HTML5 layout, whether the alt text of img and area elements is written in their place as "
     "[alt text]"},
    {IDS_LINKS, "リンク", "Links"},
    {IDS_LINKS_NONE, "文字のみ", "Text only"},
    {IDS_LINKS_INLINE, "文字 <URL>", "Text <URL>"},
    {IDS_LINKS_REFS, "番号 [1] と一覧", "Numbers [1] and a list"},
    {IDS_LINKS_TIP,
     "HTML5 のレイアウトで、リンクの文字の後にリンク先を <URL> として書くか、"
     "番号 [1] を書いてページの末尾にリンク先の一覧を書くか (<base href> があれば"
     "それを基に解決、javascript: と # は書かない)",
     "In the HTML5 layout, whether a link's target is written after its text as <URL>, or a number [1] "
     "after its text and a list of the targets at the end of the page (resolved against <base href> "
     "where the page has one; javascript: and # targets are left out)"},
    {IDS_MAIN_TEXT, "本文のみ", "Main text only"},
    {IDS_MAIN_TEXT_TIP,
     "ページの本文だけを書くか (メニュー・フッター・サイドバーなどを除き、HTML5 のレイアウトで書く。"
     "本文がはっきりしないページはすべてを書く)",
     "Whether only the page's main text is written (without its menus, footers and sidebars, in the "
     "HTML5 layout; a page without a clear main text is written whole)"},
    {IDS_LAYOUT_CLASSIC, "従来", "Classic"},
    {IDS_RUBY, "ルビ", "Ruby"},
    {IDS_RUBY_BASE, "親文字のみ", "Base text only"},
    {IDS_RUBY_PAREN, "括弧で併記", "In parentheses"},
    {IDS_INPUT_ENCODING, "入力の文字コード", "Input encoding"},
    {IDS_OUTPUT_ENCODING, "出力の文字コード", "Output encoding"},
    {IDS_LINE_ENDS, "改行", "Line ends"},
    {IDS_JOBS, "同時変換数", "Workers"},
    {IDS_AUTOMATIC, "自動", "auto"},
    {IDS_MENU_CLOSE, "閉じる(&C)", "&Close"},
    {IDS_ABOUT_TITLE, "バージョン情報 Pelto", "About Pelto"},
    {IDS_ABOUT_NOTICE, "Copyright (C) 2026 Pelto の開発者たち", "Copyright (C) 2026 the Pelto developers"},
    {IDS_OK, "OK", "OK"},
    {IDS_CANCEL, "キャンセル", "Cancel"},
    {IDS_OVERWRITE_ALL, "すべて上書き", "Overwrite all"},
    {IDS_SKIP_ALL, "すべてスキップ", "Skip all"},
    {IDS_STOP, "中止", "Stop"},
    {IDS_PAGE_WIDTH_RANGE,
     "ページ幅には %u から %u までの整数を入力してください。",
     "Page width: enter a whole number from %u to %u."},
    {IDS_RESULT, "完了: %s 件を変換", "Done. %s converted"},
    {IDS_RESULT_STOPPED, "中止しました: %s 件を変換", "Stopped. %s converted"},
    {IDS_RESULT_SKIPPED, "、%s 件をスキップ", ", %s skipped"},
    {IDS_RESULT_FAILED, "、%s 件が失敗", ", %s failed"},
    {IDS_RESULT_NOT_CONVERTED, "、%s 件は未変換", ", %s not converted"},
    {IDS_FIRST_MESSAGE, "最初のエラー: %s", "First error: %s"},
    {IDS_FIRST_MESSAGE_MORE, "最初のエラー: %s (ほか %s 件)", "First error: %s (%s more)"},
    {IDS_NO_SAVE_FOLDER,
     "ファイル保存フォルダを入力するか、「HTMLと同じフォルダにファイルを保存」をオンにしてください。",
     "Enter the save folder, or tick \"Save files in the HTML file's folder\"."},
    {IDS_CREATE_FOLDER,
     "ファイル保存フォルダ \"%s\" がありません。\n作成しますか?",
     "The save folder \"%s\" does not exist.\nCreate it?"},
    {IDS_CREATE, "作成", "Create"},
    {IDS_CANNOT_CREATE_FOLDER,
     "フォルダ \"%s\" を作成できません。",
     "Cannot create the folder \"%s\"."},
    {IDS_FOLDER_NOT_WRITABLE,
     "ファイル保存フォルダ \"%s\" に書き込めません。",
     "Cannot write to the save folder \"%s\"."},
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
