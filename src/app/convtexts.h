#pragma once
// What the user reads of a conversion: the start's messages and the window
// each belongs to, the rules a name breaks, the question about files in the
// way, the progress count, the summary after a job and the reasons of the
// images that failed.

#include <string>
#include <vector>

#include "convert/convresults.h"
#include "convert/convstart.h"

// A message of the start: with no owner the main window stays usable while it
// is open; owned, it is modal to the main window.
struct StartMessage {
    std::wstring text;
    bool ownedByMain = false;
    bool operator==(const StartMessage&) const = default;
};

// A missing size leaves the main window usable, to type it in; every other
// problem is owned by it.
StartMessage startMessage(const StartProblem& problem);

// The rule the work name breaks as a folder name, or empty.
std::wstring workNameProblem(const std::wstring& workName);
// The same for a prefix.
std::wstring prefixProblem(const std::wstring& prefix);

// The question before a job whose outputs would land on files already there:
// how many files are in the way, the first few by their place in the job
// folder, and the three answers (yes: replace, no: keep them and number the
// new outputs past them, cancel).
std::wstring inTheWayQuestion(const std::vector<std::wstring>& inTheWay, const std::wstring& jobFolder);

// The count the progress dialog shows: "37 / 259".
std::wstring progressCountText(int done, int total);

// The message after a job: how many images were converted into which
// folder and, where it applies, how many failed (the first ten named with
// their reasons) and how many the user's stop left unconverted; a job whose
// list was empty says so.
std::wstring jobSummary(const std::vector<ItemResult>& results, const std::wstring& jobFolder);

// The reason of one failed item, for the user.
std::wstring reasonText(const ItemResult& result);
