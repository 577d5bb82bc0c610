# Writes OUTPUT, a C++ file holding the text of every migration in
# MIGRATIONS_DIR, so the binary carries its schema history with it.
# Run as: cmake -DMIGRATIONS_DIR=... -DOUTPUT=... -P embed_migrations.cmake
#
# A migration is NNN_name.sql: NNN is its version (consecutive from 001) and
# its first line is "-- <description>", recorded in schema_version when it is
# applied. Where PostgreSQL needs different SQL, NNN_name.postgresql.sql beside
# it holds that text and starts with the same line; otherwise PostgreSQL runs
# the SQLite text.
cmake_minimum_required(VERSION 3.25)
# A relative MIGRATIONS_DIR is the caller's working directory's.
get_filename_component(MIGRATIONS_DIR "${MIGRATIONS_DIR}" ABSOLUTE)
file(GLOB files RELATIVE "${MIGRATIONS_DIR}" "${MIGRATIONS_DIR}/*.sql")
list(SORT files)
set(variants "${files}")
list(FILTER variants INCLUDE REGEX "\\.postgresql\\.sql$")
list(FILTER files EXCLUDE REGEX "\\.postgresql\\.sql$")
foreach(variant IN LISTS variants)
  string(REGEX REPLACE "\\.postgresql\\.sql$" ".sql" twin "${variant}")
  if(NOT twin IN_LIST files)
    message(FATAL_ERROR "migration ${variant}: there is no ${twin} for it to be the PostgreSQL text of")
  endif()
endforeach()

set(delimiter "zenlark_sql")

# Reads a migration file into `out_var` and checks that it can go into a raw
# string literal.
function(read_migration name out_var)
  file(READ "${MIGRATIONS_DIR}/${name}" text)
  string(FIND "${text}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "migration ${name} contains the text )${delimiter}\"")
  endif()
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

set(entries "")
set(expected 1)
foreach(name IN LISTS files)
  if(NOT name MATCHES "^([0-9][0-9][0-9])_[a-z0-9_]+\\.sql$")
    message(FATAL_ERROR "migration ${name}: the name must be NNN_words.sql (a-z, 0-9, _)")
  endif()
  math(EXPR version "${CMAKE_MATCH_1}")
  if(NOT version EQUAL expected)
    message(FATAL_ERROR "migration ${name}: expected version ${expected}; versions are consecutive")
  endif()
  math(EXPR expected "${expected} + 1")
  read_migration("${name}" text)
  if(NOT text MATCHES "^-- ([^\n]+)\n")
    message(FATAL_ERROR "migration ${name}: the first line must be \"-- <description>\"")
  endif()
  set(description "${CMAKE_MATCH_1}")
  string(REGEX REPLACE "\\.sql$" ".postgresql.sql" variant "${name}")
  if(variant IN_LIST variants)
    read_migration("${variant}" postgresql_text)
    # schema_version records one description whichever database ran the step.
    string(FIND "${postgresql_text}" "-- ${description}\n" first_line)
    if(NOT first_line EQUAL 0)
      message(FATAL_ERROR "migration ${variant}: the first line must be that of ${name}: \"-- ${description}\"")
    endif()
  else()
    set(postgresql_text "${text}")
  endif()
  string(APPEND entries
    "        {${version}, R\"${delimiter}(${description})${delimiter}\",\n"
    "         R\"${delimiter}(${text})${delimiter}\",\n"
    "         R\"${delimiter}(${postgresql_text})${delimiter}\"},\n")
endforeach()
if(expected EQUAL 1)
  message(FATAL_ERROR "no migrations in ${MIGRATIONS_DIR}")
endif()

# Appended piece by piece: the SQL holds semicolons, which a CMake list would split on.
set(content "// Generated from server/migrations/*.sql by embed_migrations.cmake.\n")
string(APPEND content "#include \"store/migrations.hpp\"\n\n"
                      "namespace zenlark::store {\n\n"
                      "const std::vector<Migration>& migrations() {\n"
                      "    static const std::vector<Migration> list = {\n")
string(APPEND content "${entries}")
string(APPEND content "    };\n"
                      "    return list;\n"
                      "}\n\n"
                      "} // namespace zenlark::store\n")
# Rewriting an unchanged file would rebuild the library for nothing.
file(WRITE "${OUTPUT}.new" "${content}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
