/*
 * Advances one of two counters per call: at its limit the idle one stays and clears ReadStatus,
 * while the checking one restarts from 0.
 */
#include "reader/bookdata/ReaderSettings.h"

namespace library {

TickOutcome tickIdle(TReaderSettings& settings, const ReadingLimits& limits) {
    if (settings.IdleTime >= limits.idleLimit) {
        settings.ReadStatus = 0;
        return TickOutcome::BecameIdle;
    }
    ++settings.IdleTime;
    return TickOutcome::None;
}

TickOutcome tickChecking(TReaderSettings& settings, const ReadingLimits& limits) {
    // With reportAfter 3, the fourth call from 0 reports.
    if (settings.CheckingTime >= limits.reportAfter) {
        settings.CheckingTime = 0;
        return TickOutcome::ReportDue;
    }
    ++settings.CheckingTime;
    return TickOutcome::None;
}

}  // namespace library
