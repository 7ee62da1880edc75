#pragma once
// The life cycle of the window set FrsRetrieval: its data environment (the seven tables of
// systemdb, open from creation to release), Load (the rest of the global state, the program's
// directories, the databases systemdb and queries, the catalogue tables), Init (the new query), and
// on release Destroy, Unload and the data environment's close.
//
// Order of a start: WindowSetLoad, then the forms are created, then WindowSetInit. Order of the
// release: ReleaseWindowSet (Destroy, forms destroyed through Services::destroy_forms, Unload, the
// data environment closed).

#include "frame/program_fwd.h"

namespace velk::frame {

enum class LoadResult {
  kLoaded,  // the window set is ready for its forms and Init
  kFailed,  // a step failed and was reported (a damaged catalogue table or database is named in
            // the fatal error window, a message whose text could not be read says so); the start
            // ends: release the window set
};

// The data environment's tables, then Load, up to the first step that fails. In production
// (testenvironment false) Load announces the years with missing data (I00046) and ends with the
// error trap armed.
[[nodiscard]] LoadResult WindowSetLoad(Program& p);

// Init: the new-query reset (Services::newquery with "INIT").
void WindowSetInit(Program& p);

// Destroy, the forms' release, Unload, and the data environment's close. REQUIRES WindowSetLoad.
void ReleaseWindowSet(Program& p);

// The seven tables of the data environment, in the order it opens them.
inline constexpr const char* kDataEnvironment[] = {"tblmess1", "tblwhere", "tblsctxt", "tblordby",
                                                   "tblsyscf", "tbloper",  "tbltrans"};

}  // namespace velk::frame
