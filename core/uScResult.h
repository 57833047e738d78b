// What a reader or writer did with a file, so that no caller has to infer it from
// the reporter's messages or from the shape it got back.
#pragma once

#include <string>
#include <vector>

// The outcome of one read. The reader still hands back its documented stand-in
// (the fallback shape, or what was read before an error) when Read is false.
struct TScReadResult {
    // The file's content was read completely.
    bool Read = true;
    // Why not, in the words the user sees; empty when Read.
    std::string Reason;
    // What was read differently from what the file holds (a sculpt map that
    // gave the fallback shape, an object left out, a missing picture).
    std::vector<std::string> Warnings;

    void Fail(std::string reason)
    {
        Read = false;
        Reason = std::move(reason);
    }
};

// The outcome of one save. Writers return it instead of raising, so that the
// files written before a failure are still known.
struct TScWriteResult {
    // Every file written, in order (sculpt maps beside a text project too).
    std::vector<std::string> Written;
    // Renames and other save warnings, one line each.
    std::vector<std::string> Warnings;
    // What could not be written; empty when the save is complete.
    std::string Error;

    bool Ok() const { return Error.empty(); }
};

// For callers that let a failed save end their command with an error: raises
// TScError with the result's Error when there is one.
void RaiseIfFailed(const TScWriteResult& result);
