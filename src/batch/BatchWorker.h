#pragma once
// CBatchWorker: one worker's part of a batch, file after file. For each
// input it finds the output's name, opens both files, has its engine convert
// them and puts the output in place, and tells the window how the file
// ended. Running the files and placing the outputs are defined in
// ConversionBatch.cpp, the output names in OutputNaming.cpp. One worker
// thread runs one CBatchWorker; nothing in it is shared, and it reaches the
// window only through CWindowServices.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "batch/BatchInputs.h"
#include "batch/CrawlPage.h"
#include "batch/Options.h"
#include "batch/WindowServices.h"
#include "engine/ConversionJob.h"

class CBatchWorker {
public:
    CBatchWorker() = default;
    ~CBatchWorker();
    CBatchWorker(const CBatchWorker&) = delete;
    CBatchWorker& operator=(const CBatchWorker&) = delete;

    // Converts the files of m_files in order, up to a stop request, between
    // BeginBatch and EndBatch. Returns true.
    bool RunBatch();
    // Notes the files of m_files as the batch's inputs (m_pInputs), unless
    // that is done already.
    void NoteInputs();
    // The start of a batch on the window: "Converting..." and the
    // number of files.
    void BeginBatch();
    // Shows `path` as the file being converted, converts it, counts it and
    // reports it as finished.
    void ConvertListed(const std::string& path);
    // The end of a batch on the window: "Done." (unless a stop cut it short)
    // and the done notice.
    void EndBatch();
    // Converts one input into its output, written aside and moved into place
    // when complete; sets m_nFileResult and m_nInputBytes. True when the
    // output is in place.
    bool ConvertFile(const char* input);
    // Finds the name of `input`'s output: the candidate, or when that is
    // taken the same name replaced (m_bOverwrite, or the user's answer) or
    // the next free numbered name (m_bRenameSave). False when no output is
    // to be written: the user said no, no number is left, or the input has
    // no mirrored folder.
    bool MakeOutputPath(const char* input, std::string& output);
    // MakeOutputPath that also tells how the name was found: bReplace true
    // when it is taken and the user chose to replace the file, false when it
    // was free (the output must then be created only if it still is).
    // With mirrored folders it also makes and enters the output's folder
    // (see OutputFolderFd); a link in its way fails the file.
    bool MakeOutputPath(const char* input, std::string& output, bool& bReplace);
    // Where the output that MakeOutputPath named is made: the folder that
    // OutputFolderFd gives, and in it the name that PlaceName gives. With
    // mirrored folders, the mirrored folder entered without following links
    // and the output's name part; otherwise AT_FDCWD and the whole path.
    int OutputFolderFd() const;
    std::string PlaceName(const std::string& output) const;
    // The output path of `input` before any number is put in (MakeOutputPath's
    // first candidate).
    std::string CandidateOutputPath(const char* input) const;
    // The name that the numbering of `input`'s output starts from: the
    // candidate with a number in front of its extension taken out. Inputs
    // with the same key may compete for the same numbered names.
    std::string NumberingKey(const char* input) const;

    // The batch's state. The options are set by ApplyOptions before the
    // batch starts; the counts and results change as files are converted.
    CConversionJob m_job;                  // the engine that converts each file, with the conversion options
    CWindowServices* m_pWindow = nullptr;  // the window the batch reports to; not owned
    std::vector<std::string> m_files;      // the inputs of the batch, in order; set by whoever starts it
    std::shared_ptr<const CBatchInputs> m_pInputs;  // the files of the whole batch, which no output replaces;
                                           // shared by its workers; null: none noted
    std::string m_strSaveFolder;           // output folder; empty: next to each input
    std::string m_strMirrorRoot;           // real path of the folder whose layout the outputs mirror below
                                           // m_strSaveFolder; empty: every output straight in that folder
    bool m_bRenameSave = false;            // a taken output name is numbered instead of asking
    bool m_bOverwrite = false;             // a taken output name is replaced without a question
    bool m_bSync = false;                  // each output is flushed to the disk before and after its move into place
    int m_nFormat = FORMAT_TEXT;           // FORMAT_TEXT, FORMAT_JSONL or FORMAT_WET
    CPageConverter m_pages;                // converts the pages of crawls in memory, with m_job's options
    unsigned m_nRecordThreads = 1;         // workers that convert the pages of a WARC file while it is read
    int m_nFailedFiles = 0;                // files of the batch skipped or failed; counted by ConvertListed
    int m_nConvertedFiles = 0;             // files of the batch converted; counted by ConvertListed
    EFileResult m_nFileResult{};           // how the last ConvertFile ended (zero: converted)
    uint64_t m_nInputBytes = 0;            // size of the last input ConvertFile opened; 0 when none

private:
    // ConvertFile's conversion of the open input into the open output in the
    // crawl formats, or of a WARC input (open at warcFd) in any format.
    // False when the output is not whole (a write failed, a stop came).
    bool ConvertCrawlInput(const char* input, int warcFd, const std::string& output);

    // Where `input` stands against m_strMirrorRoot (an EMirrorPlace) and,
    // inside it, its folder below the root. The answer for the last folder
    // is kept: the inputs of one folder mostly come one after another, and
    // each is looked up more than once.
    int MirrorOf(const char* input, std::string& folder) const;
    // MakeOutputPath's answer for an input that has no mirrored output (it
    // lies outside m_strMirrorRoot, or its folder cannot be read): the user
    // is told, the file counts as failed, the result is false.
    bool RefuseUnmirrored(const char* input);

    mutable std::string m_strMirrorAsked;   // the input folder MirrorOf looked up last
    mutable std::string m_strMirrorFolder;  // its folder below the root, when inside; set by MirrorOf
    mutable int m_nMirrorPlace = -1;        // its EMirrorPlace; -1 before MirrorOf's first look-up
    std::string m_strMirrorMade;            // the folder below the root that MakeOutputPath made last
    int m_nMirrorFd = -1;                   // that folder below the save folder, entered without following
                                            // links; -1 before the first one
};
