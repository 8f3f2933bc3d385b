#pragma once

#include <QString>

#include <exception>
#include <stdexcept>

// The service's records went back in time: restored from a backup, or its database made
// anew. It says so by a new identity ("epoch") in its pages, or by refusing a cursor
// that came from the other state of its records (410 naming the epoch).
//
// The counter then reads every list in full and sends again what it holds that the
// service lacks: a record the service no longer lists is created there again under its
// key (the one it was first made with, here or at another counter, so two counters
// sending it make one record), and every khata move, stock move and settlement already
// sent goes out again under its own key (the service books those it lacks and answers
// the others as repeats). Nothing of it is dropped as "deleted elsewhere".
//
// The state survives a restart: each store stays in this mode until one whole pull of it
// has ended.
namespace serviceRestore {

// A page named another identity than the one this device last saw.
class ServiceRestored : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The failure says the service's records are another state than the one last pulled: a
// page's new identity, a cursor refused for it, or a record not found (404) by a service
// that names another identity.
bool isServiceRestored(const std::exception &e);

// Checks a page's identity against the one last seen (none yet: it is kept). Throws
// ServiceRestored when it differs.
void checkEpoch(const QString &epoch);

// Whether an identity of the service is kept from an earlier page: a page that passed
// checkEpoch() since then comes from the same state of the service's records.
bool knowsEpoch();

// Enters the mode for every store: their cursors and the identity are forgotten, moves
// and settlements already sent are to be sent again, and the staff are told.
void begin();

// Whether the store's next whole pull is one after the service lost records.
bool isRestoring(const QString &cursorEntity);
// Its whole pull has ended: the mode is over for that store.
void finished(const QString &cursorEntity);

} // namespace serviceRestore
