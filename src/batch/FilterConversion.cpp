// The filter form: one job converts standard input to standard output.

#include "batch/FilterConversion.h"

#include <cstdint>
#include <cstdio>

#include "batch/BatchRunner.h"
#include "batch/UserTexts.h"
#include "engine/ConversionJob.h"

int ConvertStandardStreams(const COptions& options)
{
    CConversionJob job;
    // The conversion options, as a batch's engine takes them; the filter
    // names no output and asks nothing.
    ApplyConversionOptions(job, options);

    if (!job.m_input.Attach(0, TF_OPEN_INPUT, "-")) {
        std::fprintf(stderr, "%s\n", UserText(IDS_CANNOT_READ_STDIN, UserLanguage()).c_str());
        return 1;
    }
    if (!job.m_output.Attach(1, TF_WRITE | TF_TEXT, "-")) {
        job.m_input.Close();
        std::fprintf(stderr, "%s\n", UserText(IDS_CANNOT_WRITE_STDOUT, UserLanguage()).c_str());
        return 1;
    }
    job.Reset();
    job.ConvertOpenFiles();
    job.m_output.Close();
    job.m_input.Close();
    if (job.m_output.WriteFailed()) {
        std::fprintf(stderr, "%s\n", UserText(IDS_STDOUT_WRITE_FAILED, UserLanguage()).c_str());
        return 1;
    }
    return 0;
}
