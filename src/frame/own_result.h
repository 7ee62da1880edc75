#pragma once
// A query's own result table and its registration in the database queries. A registration under
// the query's name may belong to another query of the same name kept in another directory: it is
// the query's own only when it names one of the query's own files, compared by
// engine::fs::SameFile.

#include <optional>
#include <string_view>
#include <vector>

#include "engine/container/database.h"
#include "engine/fs/fs.h"

namespace velk::frame {

// The files a run of the query whose result path (without its ending) is `querytbl` leaves as its
// result: querytbl.DBF and querytbl.SQR.
std::vector<engine::fs::Path> OwnResultFiles(std::string_view querytbl);

// The registration `name` of `db` when its path names one of `own`; nullopt otherwise.
std::optional<engine::container::Registration> OwnRegistration(
    const engine::container::Database& db, std::string_view name,
    const std::vector<engine::fs::Path>& own);

}  // namespace velk::frame
