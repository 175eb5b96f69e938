#pragma once

#include <QPointer>
#include <QTimer>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "reader/bookdata/AnnotationStore.h"
#include "reader/bookdata/ToolStates.h"

namespace library {

// A background task of the flows; the reader's timers keep the one running a report.
class BackgroundTask;

using Json = nlohmann::ordered_json;

// The reader state of one tab: what the shared toolbar shows for it, its two documents and its
// reading-activity timers. Kept by the tab's name from the opening of a book to its return.
struct TReaderSettings {
    std::string CurrentPage;
    int CurrentZoomIndex = 2;
    bool CurrentAnnotViewState = true;
    ToolStates Tools;  // the six tool states
    std::string CurrentSearchKeyWord;
    bool AutoPageChange = true;
    AnnotationStore AnnotationObject;
    Json TextCopyObject;
    int IdleTime = 0;
    int CheckingTime = 0;
    // Owned by the book's view; they go with it.
    QPointer<QTimer> TimerIdle;
    QPointer<QTimer> TimerChecking;
    bool TimerRunning = false;
    std::shared_ptr<BackgroundTask> TimerTask;
    int ReadStatus = 1;
    std::string IdBaca;
};

// The reading-activity limits, in timer ticks (one a second): a report every 300 ticks, idle
// after 1800. Tests shorten the tick.
struct ReadingLimits {
    int tickMilliseconds = 1000;
    int reportAfter = 300;
    int idleLimit = 1800;
};

// What one tick of a book's timer asks for.
enum class TickOutcome { None, BecameIdle, ReportDue };

// The idle timer's tick: at the limit the book turns idle (the timer stops), otherwise one more
// second without pointer movement.
TickOutcome tickIdle(TReaderSettings& settings, const ReadingLimits& limits);
// The checking timer's tick: at the limit the count starts again and a report is due (the timer
// stops until the report has completed).
TickOutcome tickChecking(TReaderSettings& settings, const ReadingLimits& limits);

}  // namespace library
