/*
 * Keeps the installed reporter in one global pointer. It starts at a reporter that prints messages
 * and warnings to standard error and ignores Beep, and SetReporter with nullptr returns to it.
 */
#include "core/uScReport.h"

#include <cstdio>

namespace {

class TStdErrReporter final : public TScReporter {
public:
    void ShowMessage(const std::string& text) override
    {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
    void ShowWarnings(const std::string& text) override
    {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
    void Beep() override { }
};

TStdErrReporter gStdErrReporter;
TScReporter* gReporter = &gStdErrReporter;

} // namespace

TScReporter& Reporter()
{
    return *gReporter;
}

void SetReporter(TScReporter* reporter)
{
    gReporter = reporter ? reporter : &gStdErrReporter;
}
