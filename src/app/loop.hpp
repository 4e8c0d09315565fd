// One pass after another of the program's flow: client, sessions, threshold, batch run, report.
// The loop reaches the user only through LoopDialogs, so it runs as well with scripted answers.
#pragma once

#include "app/saveit.hpp"
#include "averaging/averaging.hpp"
#include "clients/clients.hpp"
#include "picker/listing.hpp"
#include "platform/version.hpp"
#include "suite/settings.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace app {

// The title of the client selection.
inline constexpr const char* SELECT_CLIENT_TITLE =
    "Recompute averages " TAMREL_VERSION "     Select Client";

// The busy box of a batch run: told the path of each file as the run starts on it.
using Busy = averaging::ProgressSink;

// A batch run's report: the lines shown and saved, and the per-file figures they were made of.
struct BatchReport {
    ReportLines lines;
    std::vector<averaging::FileReport> files; // one per ticked file, in report order
};

// What the result dialog shows: whose report, the threshold it was averaged with, the report.
struct ClientReport {
    std::string clientid;
    int forced = 0; // the forced threshold; 0: each session's own
    BatchReport report;
    std::string clientname; // as the client list shows it; empty when the record has none
    std::string exportpath; // the export folder, which the exports' numbered folders go into
};

// Saves a file made of the result (a picture, a progress report) as the client's next numbered
// file of its kind (TREND_PICTURE, PROGRESS_REPORT) in the export folder; answers the file
// written, or the one that could not be and why.
using ExportSave = std::function<SaveResult(const std::string& kind, const std::string& bytes)>;

// What the pressed button of the result dialog asks for is done while the dialog still shows the
// report; the answer is the message to show when it failed, or nothing.
using ResultAction = std::function<std::optional<std::string>(const std::string& answer)>;

// A client chosen in the client list: the id its line shows, and its record, or nothing when the
// record could not be loaded (its folder may be gone since the list was made).
struct ChosenClient {
    std::string clientid;
    std::optional<clients::ClientRecord> record;
};

class LoopDialogs {
  public:
    virtual ~LoopDialogs() = default;
    // The client the user chose, or nothing when the user chose none. A `status` that is not
    // empty shows under the list until the user's next action there.
    virtual std::optional<ChosenClient> choose_client(const suite::FolderSettings& settings,
                                                      const std::string& status) = 0;
    // Tells the user why the chosen client cannot be worked on, and waits until the user has read
    // it.
    virtual void tell(const std::string& title, const std::string& text) = 0;
    // Lets the user tick files of `listing` in place; false for Quit or a closed window.
    virtual bool tick_sessions(picker::Listing& listing, const suite::FolderSettings& settings) = 0;
    // The text of the threshold prompt, or nothing for Cancel or a closed prompt.
    virtual std::optional<std::string> ask_threshold() = 0;
    // Opens the busy box "Processing files"; it closes when the returned object goes.
    virtual std::unique_ptr<Busy> open_busy() = 0;
    // Shows the report; a pressed button's text is handed to `act` while the report shows. When
    // `act` answers a message, the message is shown and the report stays, so the user can remove
    // the cause and press a button again; otherwise the dialog goes and the text is returned.
    // Nothing when the user closed the window. Pictures and progress reports of the result are
    // saved through `save_export`, as often as the user asks, while the report shows.
    virtual std::optional<std::string> show_result(const ClientReport& result,
                                                   const ResultAction& act,
                                                   const ExportSave& save_export) = 0;
};

// The kind of the trend chart's saved pictures: <client id>_NN_trend.png.
inline constexpr const char* TREND_PICTURE = "trend.png";

// The kind of the progress reports: <client id>_NN_progress.pdf.
inline constexpr const char* PROGRESS_REPORT = "progress.pdf";

// The kinds of the exports' numbered folders: <client id>_NN_edf, <client id>_NN_bids.
inline constexpr const char* EDF_FOLDER = "edf";
inline constexpr const char* BIDS_FOLDER = "bids";

// The title of the message about a chosen client that cannot be worked on.
inline constexpr const char* CLIENT_NOT_OPENED = "Client not opened";

// Runs passes until the user chooses no client or closes a result dialog. A chosen client whose
// folder or record cannot be read is told, and the client list shows again; after a saved report
// the list shows "Saved as " and the file's full path. The batch run averages the ticked files one
// after another, diagnostics to std::cout.
void loop(LoopDialogs& dialogs, const suite::FolderSettings& settings);

} // namespace app
