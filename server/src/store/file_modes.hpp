#pragma once

#include <filesystem>

namespace zenlark::store {

// The data folder holds the database (every tenant's records and key hashes)
// and the settings file (the administrator password hash): only the owner may
// read them.

// Creates the folder (and missing parents) with mode 0700, or takes group and
// other access away from an existing one, saying so on stderr.
void prepare_private_dir(const std::filesystem::path& dir);
// Creates `file` empty with mode 0600 when missing, or tightens it to 0600.
void make_private_file(const std::filesystem::path& file);
// Tightens `file` to 0600 when it exists.
void restrict_existing_file(const std::filesystem::path& file);

} // namespace zenlark::store
