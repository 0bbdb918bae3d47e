-- The QSYS cross-reference files as views over the engine's own catalog, so
-- they are true by construction.
--
--   QSYS.QADBXATR  one row per file: table (DBXATR TB), view (VW) and index
--                  (IX); tables and views of the system libraries read TB
--   QSYS.QADBILFI  one row per field of a table, view or index (DBIATR IX
--                  for the key fields of an index)
--   QSYS.QADBIATR  the same rows (the catalog statements join it by file)
--   QSYS.QADBKATR  key fields: the primary key of a table and the key of
--                  each index, in key order (DBKPOS from 1, DBKORD A or D)
--   QSYS.QADBLDEP  dependencies: an index on its table (DBFTDP D), a view on
--                  what it reads (V)
--
-- Names are host names (MYLIB, EMP; a name with lower-case letters as
-- written). The simulator has no separate 10-character system names: the
-- system and long name columns hold the same name. Types come from the DB2
-- type recorded when the table was created through the host, else from the
-- engine's type (see simulator/common/db2_types.h for the mapping).
-- Uniqueness (DBXUNQ) of a file's keyed access path: of a table U when it
-- has a primary key, else D; of an index U unique, V unique where not null
-- (a unique index over a nullable key that does not treat nulls as equal,
-- the engine's default), D duplicates allowed. Primary-key indexes are not
-- listed as indexes: the primary key is the table's own keyed access path.

-- Declared DB2 type of an engine type: the same mapping as Db2TypeForPg.
-- Written as one SQL query returning a one-row table so that the engine
-- inlines it into the views (a call per column would dominate the catalog).
CREATE OR REPLACE FUNCTION cwbsim.db2_type_of(p_type oid, p_typmod integer)
RETURNS TABLE (type_name text, length integer, num_precision integer, num_scale integer,
               ccsid integer)
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT CASE p_type WHEN 16 THEN 'SMALLINT' WHEN 21 THEN 'SMALLINT' WHEN 23 THEN 'INTEGER'
                     WHEN 20 THEN 'BIGINT' WHEN 26 THEN 'BIGINT' WHEN 700 THEN 'REAL'
                     WHEN 701 THEN 'DOUBLE' WHEN 1700 THEN 'DECIMAL'
                     WHEN 1042 THEN CASE WHEN p_typmod > 4 THEN 'CHAR' ELSE 'VARCHAR' END
                     WHEN 18 THEN 'CHAR' WHEN 2950 THEN 'CHAR' WHEN 17 THEN 'BLOB'
                     WHEN 1082 THEN 'DATE' WHEN 1083 THEN 'TIME' WHEN 1266 THEN 'TIME'
                     WHEN 1114 THEN 'TIMESTAMP' WHEN 1184 THEN 'TIMESTAMP'
                     ELSE 'VARCHAR' END,
         CASE WHEN p_type IN (1042, 1043) AND p_typmod > 4 THEN p_typmod - 4
              WHEN p_type = 18 THEN 1
              WHEN p_type = 19 THEN 128
              WHEN p_type = 2950 THEN 36
              WHEN p_type = 17 THEN 2147483647
              WHEN p_type IN (16, 21, 23, 20, 26, 700, 701, 1700, 1082, 1083, 1266, 1114, 1184)
                THEN 0
              ELSE 32739 END,
         CASE WHEN p_type <> 1700 THEN 0
              WHEN p_typmod < 4 THEN 63
              ELSE least(greatest(q.p0, q.s0, 1), 63) END,
         CASE WHEN p_type <> 1700 THEN 0
              WHEN p_typmod < 4 THEN 15
              ELSE least(q.s0, least(greatest(q.p0, q.s0, 1), 63)) END,
         CASE WHEN p_type = 17 THEN 65535 ELSE 0 END
    FROM (SELECT ((p_typmod - 4) >> 16) & 65535 AS rp,
                 CASE WHEN ((p_typmod - 4) & 1024) <> 0 THEN ((p_typmod - 4) & 2047) - 2048
                      ELSE (p_typmod - 4) & 2047 END AS rs) r,
         LATERAL (SELECT CASE WHEN r.rs < 0 THEN r.rp - r.rs ELSE r.rp END AS p0,
                         greatest(r.rs, 0) AS s0) q
$$;

-- A declared type as the catalog shows it: length (characters, bytes for
-- BLOB; precision for DECIMAL and NUMERIC; the byte size of binary numbers),
-- precision, scale and the CCSID (0 for numbers).
CREATE OR REPLACE FUNCTION cwbsim.catalog_attributes(p_type text, p_length integer, p_precision integer,
    p_scale integer, p_ccsid integer)
RETURNS TABLE (length integer, num_precision integer, num_scale integer, ccsid integer)
LANGUAGE sql STABLE PARALLEL SAFE AS $$
  SELECT CASE p_type WHEN 'DECIMAL' THEN p_precision WHEN 'NUMERIC' THEN p_precision
                     WHEN 'SMALLINT' THEN 2 WHEN 'INTEGER' THEN 4 WHEN 'BIGINT' THEN 8
                     WHEN 'REAL' THEN 4 WHEN 'DOUBLE' THEN 8 WHEN 'DATE' THEN 10
                     WHEN 'TIME' THEN 8 WHEN 'TIMESTAMP' THEN 26 ELSE p_length END,
         CASE p_type WHEN 'DECIMAL' THEN p_precision WHEN 'NUMERIC' THEN p_precision
                     WHEN 'SMALLINT' THEN 5 WHEN 'INTEGER' THEN 10 WHEN 'BIGINT' THEN 19
                     WHEN 'REAL' THEN 24 WHEN 'DOUBLE' THEN 53 WHEN 'DATE' THEN 10
                     WHEN 'TIME' THEN 8 WHEN 'TIMESTAMP' THEN 26 ELSE p_length END,
         CASE p_type WHEN 'DECIMAL' THEN p_scale WHEN 'NUMERIC' THEN p_scale
                     WHEN 'TIMESTAMP' THEN 6 ELSE 0 END,
         CASE WHEN p_type IN ('CHAR', 'VARCHAR', 'CLOB') THEN
                CASE WHEN p_ccsid <> 0 THEN p_ccsid
                     ELSE coalesce(nullif(current_setting('cwbsim.ccsid', true), '')::integer, 37)
                END
              WHEN p_type IN ('GRAPHIC', 'VARGRAPHIC', 'DBCLOB') THEN
                CASE WHEN p_ccsid <> 0 THEN p_ccsid ELSE 13488 END
              WHEN p_type = 'BLOB' THEN 65535
              WHEN p_type IN ('DATE', 'TIME', 'TIMESTAMP') THEN 37
              ELSE 0 END
$$;

-- The libraries the catalog lists: every schema but the engine's own and the
-- host's internal one; temporary schemas (QTEMP) are not kept, as on the host.
CREATE OR REPLACE VIEW cwbsim.catalog_libraries AS
SELECT n.oid AS nspoid,
       cwbsim.host_name(n.nspname) AS library,
       n.nspname IN ('qsys', 'qsys2', 'qhlpsys', 'qusrsys', 'sysibm') AS system_library
  FROM pg_namespace n
 WHERE n.nspname NOT IN ('pg_catalog', 'information_schema', 'pg_toast', 'cwbsim')
   AND n.nspname !~ '^pg_(toast_)?temp_';

-- Every field of a table, view or index, with its DB2 type.
CREATE OR REPLACE VIEW cwbsim.catalog_fields AS
SELECT l.library,
       cwbsim.host_name(c.relname) AS file,
       c.oid AS reloid,
       c.relkind,
       l.system_library,
       cwbsim.host_name(a.attname) AS field,
       (SELECT count(*) FROM pg_attribute b
         WHERE b.attrelid = a.attrelid AND b.attnum > 0 AND b.attnum <= a.attnum
           AND NOT b.attisdropped)::integer AS position,
       coalesce(d.db2_type, t.type_name) AS type_name,
       k.length, k.num_precision, k.num_scale, k.ccsid,
       a.attnotnull AS not_null,
       col_description(a.attrelid, a.attnum) AS text
  FROM pg_class c
  JOIN cwbsim.catalog_libraries l ON l.nspoid = c.relnamespace
  JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped
  LEFT JOIN cwbsim.declared_columns d ON d.table_oid = c.oid AND d.attnum = a.attnum
  CROSS JOIN LATERAL cwbsim.db2_type_of(a.atttypid, a.atttypmod) t
  CROSS JOIN LATERAL cwbsim.catalog_attributes(coalesce(d.db2_type, t.type_name),
      coalesce(d.length, t.length), coalesce(d.precision, t.num_precision),
      coalesce(d.scale, t.num_scale), coalesce(d.ccsid, t.ccsid)) k
 WHERE c.relkind IN ('r', 'p', 'v', 'm', 'f', 'i')
   AND c.relpersistence <> 't'
   AND NOT (c.relkind = 'i' AND EXISTS (SELECT 1 FROM pg_index x
                                         WHERE x.indexrelid = c.oid AND x.indisprimary));

-- For an index's fields the type is its table column's: the same attnum
-- numbering does not hold, so index fields are resolved through pg_index.
CREATE OR REPLACE VIEW cwbsim.catalog_index_keys AS
SELECT x.indexrelid, x.indrelid, k.n AS key_position, k.attnum,
       CASE WHEN (x.indoption[k.n - 1] & 1) <> 0 THEN 'D' ELSE 'A' END AS ordering
  FROM pg_index x
 CROSS JOIN LATERAL unnest(x.indkey::smallint[]) WITH ORDINALITY AS k(attnum, n)
 WHERE k.n <= x.indnkeyatts AND k.attnum > 0;

CREATE OR REPLACE VIEW qsys.qadbxatr AS
SELECT CAST(l.library AS varchar(128)) AS dbxlib,
       CAST(cwbsim.host_name(c.relname) AS varchar(128)) AS dbxfil,
       CAST(l.library AS varchar(128)) AS dbxlb2,
       CAST(cwbsim.host_name(c.relname) AS varchar(128)) AS dbxlfi,
       -- An SQL table is recorded as TB (a physical file made by CRTPF would
       -- be PF; the host makes none), a view as VW; the files of the system
       -- libraries count as the system's tables.
       CAST(CASE WHEN l.system_library THEN 'TB'
                 WHEN c.relkind = 'v' THEN 'VW'
                 ELSE 'TB' END AS char(2)) AS dbxatr,
       CAST('Y' AS char(1)) AS dbxrel,
       CAST(CASE WHEN EXISTS (SELECT 1 FROM pg_index x
                               WHERE x.indrelid = c.oid AND x.indisprimary) THEN 'U'
                 ELSE 'D' END AS char(1)) AS dbxunq,
       CAST('' AS char(10)) AS dbxdic,
       CAST('D' AS char(1)) AS dbxtyp,
       CAST(coalesce(obj_description(c.oid, 'pg_class'), '') AS varchar(50)) AS dbxtxt
  FROM pg_class c
  JOIN cwbsim.catalog_libraries l ON l.nspoid = c.relnamespace
 WHERE c.relkind IN ('r', 'p', 'v', 'm', 'f') AND c.relpersistence <> 't'
UNION ALL
-- Every index but a primary key's, with the uniqueness of its own key.
SELECT CAST(l.library AS varchar(128)),
       CAST(cwbsim.host_name(i.relname) AS varchar(128)),
       CAST(l.library AS varchar(128)),
       CAST(cwbsim.host_name(i.relname) AS varchar(128)),
       CAST('IX' AS char(2)),
       CAST('Y' AS char(1)),
       CAST(CASE WHEN NOT x.indisunique THEN 'D'
                 WHEN x.indnullsnotdistinct OR NOT EXISTS (
                   SELECT 1 FROM cwbsim.catalog_index_keys k
                     JOIN pg_attribute a ON a.attrelid = x.indrelid AND a.attnum = k.attnum
                    WHERE k.indexrelid = x.indexrelid AND NOT a.attnotnull) THEN 'U'
                 ELSE 'V' END AS char(1)),
       CAST('' AS char(10)),
       CAST('D' AS char(1)),
       CAST(coalesce(obj_description(i.oid, 'pg_class'), '') AS varchar(50))
  FROM pg_index x
  JOIN pg_class i ON i.oid = x.indexrelid AND i.relpersistence <> 't'
  JOIN cwbsim.catalog_libraries l ON l.nspoid = i.relnamespace
 WHERE NOT x.indisprimary
 -- The ordering keeps the engine from folding the view into the joins of the
 -- index list, which reads it twice: folded in, it is probed file by file
 -- once for every dependency row (seconds over a few hundred tables); read
 -- whole it takes milliseconds, and conditions on its columns still reach it.
 ORDER BY dbxlib, dbxfil;

CREATE OR REPLACE VIEW qsys.qadbilfi AS
SELECT CAST(f.library AS varchar(128)) AS dbilib,
       CAST(f.file AS varchar(128)) AS dbifil,
       CAST(CASE WHEN f.relkind = 'i' THEN tf.field ELSE f.field END AS varchar(128)) AS dbifld,
       CAST(f.library AS varchar(128)) AS dbilb2,
       CAST(f.file AS varchar(128)) AS dbilfi,
       CAST(CASE WHEN f.relkind = 'i' THEN tf.field ELSE f.field END AS varchar(128)) AS dbilfl,
       f.position AS dbipos,
       -- Binary character fields are named with their FOR BIT DATA.
       CAST((CASE WHEN f.relkind = 'i' THEN tf.type_name ELSE f.type_name END) ||
            CASE WHEN (CASE WHEN f.relkind = 'i' THEN tf.type_name ELSE f.type_name END)
                        IN ('CHAR', 'VARCHAR')
                  AND (CASE WHEN f.relkind = 'i' THEN tf.ccsid ELSE f.ccsid END) = 65535
                 THEN ' FOR BIT DATA' ELSE '' END AS varchar(20))
         AS dbityp,
       CASE WHEN f.relkind = 'i' THEN tf.length ELSE f.length END AS dbifln,
       CASE WHEN f.relkind = 'i' THEN tf.num_precision ELSE f.num_precision END AS dbinln,
       CAST(CASE WHEN f.relkind = 'i' THEN tf.num_scale ELSE f.num_scale END AS smallint)
         AS dbinsc,
       CAST(CASE WHEN (CASE WHEN f.relkind = 'i' THEN tf.not_null ELSE f.not_null END)
                 THEN 'N' ELSE 'Y' END AS char(1)) AS dbinul,
       CAST('Y' AS char(1)) AS dbirel,
       CAST(CASE WHEN f.relkind = 'i' THEN 'IX'
                 WHEN f.system_library THEN 'TB'
                 WHEN f.relkind = 'v' THEN 'VW'
                 ELSE 'TB' END AS char(2)) AS dbiatr,
       CASE WHEN f.relkind = 'i' THEN tf.ccsid ELSE f.ccsid END AS dbiccs,
       CAST(coalesce(f.text, '') AS varchar(50)) AS dbitxt
  FROM cwbsim.catalog_fields f
  LEFT JOIN cwbsim.catalog_index_keys ik
         ON f.relkind = 'i' AND ik.indexrelid = f.reloid AND ik.key_position = f.position
  LEFT JOIN pg_attribute ta ON ta.attrelid = ik.indrelid AND ta.attnum = ik.attnum
  LEFT JOIN cwbsim.catalog_fields tf
         ON tf.reloid = ik.indrelid AND tf.field = cwbsim.host_name(ta.attname)
 WHERE f.relkind <> 'i' OR tf.field IS NOT NULL
 -- Fields come in their order in the file (the column list has no ORDER BY).
 ORDER BY f.library, f.file, f.position;

CREATE OR REPLACE VIEW qsys.qadbiatr AS SELECT * FROM qsys.qadbilfi;

CREATE OR REPLACE VIEW qsys.qadbkatr AS
-- The primary key of a table: its keyed access path.
SELECT CAST(l.library AS varchar(128)) AS dbklib,
       CAST(cwbsim.host_name(c.relname) AS varchar(128)) AS dbkfil,
       CAST(cwbsim.host_name(a.attname) AS varchar(128)) AS dbkfld,
       CAST(ik.key_position AS smallint) AS dbkpos,
       CAST(ik.ordering AS char(1)) AS dbkord
  FROM pg_index x
  JOIN pg_class c ON c.oid = x.indrelid AND c.relpersistence <> 't'
  JOIN cwbsim.catalog_libraries l ON l.nspoid = c.relnamespace
  JOIN cwbsim.catalog_index_keys ik ON ik.indexrelid = x.indexrelid
  JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum = ik.attnum
 WHERE x.indisprimary
UNION ALL
-- The key of every other index.
SELECT CAST(l.library AS varchar(128)),
       CAST(cwbsim.host_name(i.relname) AS varchar(128)),
       CAST(cwbsim.host_name(a.attname) AS varchar(128)),
       CAST(ik.key_position AS smallint),
       CAST(ik.ordering AS char(1))
  FROM pg_index x
  JOIN pg_class i ON i.oid = x.indexrelid AND i.relpersistence <> 't'
  JOIN cwbsim.catalog_libraries l ON l.nspoid = i.relnamespace
  JOIN cwbsim.catalog_index_keys ik ON ik.indexrelid = x.indexrelid
  JOIN pg_attribute a ON a.attrelid = x.indrelid AND a.attnum = ik.attnum
 WHERE NOT x.indisprimary;

-- Dropped first: an earlier form of the view had one more column, which
-- CREATE OR REPLACE cannot take away. Nothing is built over it.
DROP VIEW IF EXISTS qsys.qadbldep;
CREATE VIEW qsys.qadbldep AS
-- An index depends on its table.
SELECT CAST(tl.library AS varchar(128)) AS dbflib,
       CAST(cwbsim.host_name(t.relname) AS varchar(128)) AS dbffil,
       CAST(il.library AS varchar(128)) AS dbfldp,
       CAST(cwbsim.host_name(i.relname) AS varchar(128)) AS dbffdp,
       CAST('D' AS char(1)) AS dbftdp
  FROM pg_index x
  JOIN pg_class i ON i.oid = x.indexrelid AND i.relpersistence <> 't'
  JOIN pg_class t ON t.oid = x.indrelid
  JOIN cwbsim.catalog_libraries il ON il.nspoid = i.relnamespace
  JOIN cwbsim.catalog_libraries tl ON tl.nspoid = t.relnamespace
 WHERE NOT x.indisprimary
UNION
-- A view depends on the tables and views it reads.
SELECT CAST(tl.library AS varchar(128)),
       CAST(cwbsim.host_name(t.relname) AS varchar(128)),
       CAST(vl.library AS varchar(128)),
       CAST(cwbsim.host_name(v.relname) AS varchar(128)),
       CAST('V' AS char(1))
  FROM pg_depend dep
  JOIN pg_rewrite r ON dep.classid = 'pg_rewrite'::regclass AND r.oid = dep.objid
  JOIN pg_class v ON v.oid = r.ev_class
  JOIN pg_class t ON dep.refclassid = 'pg_class'::regclass AND t.oid = dep.refobjid
  JOIN cwbsim.catalog_libraries vl ON vl.nspoid = v.relnamespace
  JOIN cwbsim.catalog_libraries tl ON tl.nspoid = t.relnamespace
 WHERE t.oid <> v.oid AND t.relkind IN ('r', 'p', 'v', 'm', 'f');

GRANT SELECT ON qsys.qadbxatr, qsys.qadbilfi, qsys.qadbiatr, qsys.qadbkatr, qsys.qadbldep
  TO PUBLIC;
