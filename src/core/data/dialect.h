// The two database engines every statement must run on.
#pragma once

namespace lanvira {

enum class Dialect {
    Sqlite,  // the embedded default: one file in the data folder
    Postgres // the shared database of halls with several workstations
};

} // namespace lanvira
