#!/usr/bin/env bash
# Checks that the PostgreSQL migrations build the schema the SQLite ones do:
# applies every migration (its .postgresql.sql variant where there is one) to a
# fresh database on the server at URL, the SQLite files to a fresh SQLite file,
# and compares tables, columns (order, type, NOT NULL, default, primary key),
# UNIQUE constraints, references and indexes. Exits non-zero, printing the
# difference, when they differ. PostgreSQL's own additions are checked for
# shape and otherwise left out: the rowid identity column first in every table
# and memory_entries.search_text with its index, which stand in for SQLite's
# implicit rowid and its FTS5 table (also left out).
#   check_postgresql_schema.sh URL [MIGRATIONS_DIR]
# URL is a superuser's, as scripts/postgres-test-server.sh prints; the check
# creates its own database there and drops it afterwards.
set -euo pipefail

(($# == 1 || $# == 2)) || {
  echo "usage: $0 URL [MIGRATIONS_DIR]" >&2
  exit 2
}
url=$1
migrations=${2:-$(dirname "$0")/../../migrations}

work=$(mktemp -d)
database=zenlark_schema_check_$(od -An -N6 -tx1 /dev/urandom | tr -d ' \n')
base=${url%%\?*}
database_url=${base%/*}/$database${url#"$base"}
export PGOPTIONS='-c client_min_messages=warning'
run_psql() { psql -X -q -v ON_ERROR_STOP=1 "$@"; }
cleanup() {
  run_psql "$url" -c "DROP DATABASE IF EXISTS $database WITH (FORCE)" || true
  rm -rf -- "$work"
}
trap cleanup EXIT
# Byte order, as SQLite sorts the lines it prints.
run_psql "$url" -c "CREATE DATABASE $database TEMPLATE template0 ENCODING 'UTF8' LOCALE 'C'"

mapfile -t files < <(find "$migrations" -maxdepth 1 -name '[0-9][0-9][0-9]_*.sql' \
  ! -name '*.postgresql.sql' -printf '%f\n' | sort)
((${#files[@]} > 0)) || {
  echo "$0: no migrations in $migrations" >&2
  exit 1
}
for file in "${files[@]}"; do
  sqlite3 -bail "$work/sqlite.db" ".read $migrations/$file" ||
    { echo "$0: $file fails on SQLite" >&2 && exit 1; }
  variant=$migrations/${file%.sql}.postgresql.sql
  [[ -f $variant ]] || variant=$migrations/$file
  run_psql --single-transaction -f "$variant" "$database_url" ||
    { echo "$0: $(basename "$variant") fails on PostgreSQL" >&2 && exit 1; }
done

# Each side prints the same lines for the same schema: SQLite's declared types
# are mapped to the PostgreSQL types the migrations must use.
sqlite3 -bail -noheader -list "$work/sqlite.db" >"$work/sqlite.txt" <<'EOF'
CREATE TEMP VIEW compared_tables AS
SELECT m.name FROM sqlite_schema m
WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite\_%' ESCAPE '\'
  AND NOT EXISTS (SELECT 1 FROM sqlite_schema v
                  WHERE v.sql LIKE 'CREATE VIRTUAL TABLE%'
                    AND (m.name = v.name OR m.name LIKE v.name || '\_%' ESCAPE '\'));
SELECT 'table ' || name || ' rowid' FROM compared_tables ORDER BY name;
SELECT 'column ' || t.name || '.' || p.name || ' '
       || CASE upper(p.type) WHEN 'INTEGER' THEN 'bigint' WHEN 'REAL' THEN 'double precision'
                             WHEN 'BLOB' THEN 'bytea' WHEN 'TEXT' THEN 'text'
                             ELSE 'unmapped ' || p.type END
       || CASE WHEN p."notnull" OR p.pk > 0 THEN ' not null' ELSE '' END
       || coalesce(' default ' || p.dflt_value, '')
       || CASE WHEN p.pk > 0 THEN ' primary key ' || p.pk ELSE '' END
FROM compared_tables t, pragma_table_info(t.name) p ORDER BY t.name, p.cid;
SELECT 'unique ' || t.name || ' ('
       || (SELECT group_concat(name, ', ') FROM
             (SELECT name FROM pragma_index_info(i.name) ORDER BY seqno)) || ')'
FROM compared_tables t, pragma_index_list(t.name) i WHERE i.origin = 'u' ORDER BY 1;
SELECT 'reference ' || t.name || '.' || f."from" || ' -> ' || f."table" || '.' || f."to"
       || ' on delete ' || lower(f.on_delete)
FROM compared_tables t, pragma_foreign_key_list(t.name) f ORDER BY 1;
SELECT 'index ' || i.name || ' on ' || t.name || ' ('
       || (SELECT group_concat(name, ', ') FROM
             (SELECT coalesce(name, 'expression') AS name FROM pragma_index_info(i.name)
              ORDER BY seqno)) || ')'
       || CASE WHEN i."unique" THEN ' unique' ELSE '' END
       || CASE WHEN i.partial THEN ' partial' ELSE '' END
FROM compared_tables t, pragma_index_list(t.name) i WHERE i.origin = 'c' ORDER BY 1;
EOF

run_psql -At "$database_url" >"$work/postgresql.txt" <<'EOF'
CREATE TEMP VIEW compared_tables AS
SELECT c.oid, c.relname AS name FROM pg_class c
WHERE c.relnamespace = 'public'::regnamespace AND c.relkind = 'r';
CREATE TEMP VIEW columns AS
SELECT t.name AS table_name, a.attrelid, a.attnum, a.attname, a.atttypid, a.atttypmod,
       a.attnotnull, a.attidentity, a.attgenerated, pk.conkey AS primary_key
FROM compared_tables t
JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum > 0 AND NOT a.attisdropped
LEFT JOIN pg_constraint pk ON pk.conrelid = t.oid AND pk.contype = 'p';
-- rowid must be the first column and numbered by default, as SQLite's is.
SELECT 'table ' || table_name || ' rowid' FROM columns
WHERE attnum = 1 AND attname = 'rowid' AND atttypid = 'bigint'::regtype AND attidentity = 'd'
ORDER BY table_name;
SELECT 'column ' || c.table_name || '.' || c.attname || ' ' || format_type(c.atttypid, c.atttypmod)
       || CASE WHEN c.attnotnull THEN ' not null' ELSE '' END
       || coalesce(' default ' || regexp_replace(pg_get_expr(d.adbin, d.adrelid), '::[a-z ]+$', ''), '')
       || coalesce(' primary key ' || array_position(c.primary_key, c.attnum), '')
FROM columns c LEFT JOIN pg_attrdef d ON d.adrelid = c.attrelid AND d.adnum = c.attnum
WHERE c.attname != 'rowid'
  AND NOT (c.table_name = 'memory_entries' AND c.attname = 'search_text'
           AND c.atttypid = 'tsvector'::regtype AND c.attgenerated = 's')
ORDER BY c.table_name, c.attnum;
SELECT 'unique ' || t.name || ' ('
       || (SELECT string_agg(a.attname, ', ' ORDER BY k.position)
           FROM unnest(u.conkey) WITH ORDINALITY AS k(attnum, position)
           JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = k.attnum) || ')'
FROM compared_tables t JOIN pg_constraint u ON u.conrelid = t.oid AND u.contype = 'u'
ORDER BY 1;
SELECT 'reference ' || t.name || '.' || a.attname || ' -> ' || f.confrelid::regclass || '.'
       || fa.attname || ' on delete '
       || CASE f.confdeltype WHEN 'a' THEN 'no action' WHEN 'r' THEN 'restrict'
                             WHEN 'c' THEN 'cascade' WHEN 'n' THEN 'set null'
                             ELSE 'set default' END
FROM compared_tables t
JOIN pg_constraint f ON f.conrelid = t.oid AND f.contype = 'f'
CROSS JOIN unnest(f.conkey, f.confkey) AS k(attnum, referenced)
JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = k.attnum
JOIN pg_attribute fa ON fa.attrelid = f.confrelid AND fa.attnum = k.referenced
ORDER BY 1;
SELECT 'index ' || i.relname || ' on ' || t.name || ' ('
       || (SELECT string_agg(coalesce(a.attname, 'expression'), ', ' ORDER BY k)
           FROM generate_series(0, x.indnkeyatts - 1) AS k
           LEFT JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = x.indkey[k]) || ')'
       || CASE WHEN x.indisunique THEN ' unique' ELSE '' END
       || CASE WHEN x.indpred IS NOT NULL THEN ' partial' ELSE '' END
FROM compared_tables t
JOIN pg_index x ON x.indrelid = t.oid
JOIN pg_class i ON i.oid = x.indexrelid
WHERE NOT EXISTS (SELECT 1 FROM pg_constraint k WHERE k.conindid = x.indexrelid)
  AND NOT (i.relname = 'memory_entries_search' AND t.name = 'memory_entries'
           AND pg_get_indexdef(x.indexrelid) LIKE '%USING gin (search_text)')
ORDER BY 1;
EOF

diff -u --label "SQLite ($migrations)" --label "PostgreSQL" "$work/sqlite.txt" "$work/postgresql.txt"
