-- The simulated IBM i's own schema and the system libraries.
--
-- Run by scripts/simsys create as the cluster superuser, before the other
-- files of this folder (name order). Safe to run again.
--
-- Libraries are schemas whose engine name is the host name in lower case:
-- QSYS is qsys, MYLIB is mylib (a name with lower-case letters is kept as
-- written). The schema cwbsim holds what the host keeps about its objects.

CREATE SCHEMA IF NOT EXISTS cwbsim;
GRANT USAGE ON SCHEMA cwbsim TO PUBLIC;

-- The system libraries. QSYS and QSYS2 hold the catalog files, SYSIBM the
-- one-row table SYSDUMMY1, QGPL is the general-purpose library every user
-- may create objects in.
CREATE SCHEMA IF NOT EXISTS qsys;
CREATE SCHEMA IF NOT EXISTS qsys2;
CREATE SCHEMA IF NOT EXISTS qgpl;
CREATE SCHEMA IF NOT EXISTS qusrsys;
CREATE SCHEMA IF NOT EXISTS qhlpsys;
CREATE SCHEMA IF NOT EXISTS sysibm;
GRANT USAGE ON SCHEMA qsys, qsys2, qgpl, qusrsys, qhlpsys, sysibm TO PUBLIC;
GRANT CREATE ON SCHEMA qgpl TO PUBLIC;

-- DB2 types of the columns of tables created through the host, so that they
-- are described and listed with those types (CHAR FOR BIT DATA, GRAPHIC,
-- NUMERIC as zoned, CCSIDs ...). db2_type is the type name as the catalog
-- writes it (CHAR, VARCHAR, GRAPHIC, VARGRAPHIC, CLOB, BLOB, DBCLOB, DECIMAL,
-- NUMERIC, SMALLINT, INTEGER, BIGINT, REAL, DOUBLE, DATE, TIME, TIMESTAMP);
-- length in characters (bytes for BLOB); ccsid 0 = the system CCSID,
-- 65535 = binary. The server job keeps it up to date; rows of dropped tables
-- are removed by the job's event trigger.
CREATE TABLE IF NOT EXISTS cwbsim.declared_columns (
  table_oid oid NOT NULL,
  attnum smallint NOT NULL,
  db2_type text NOT NULL,
  length integer NOT NULL,
  precision integer NOT NULL,
  scale integer NOT NULL,
  ccsid integer NOT NULL,
  PRIMARY KEY (table_oid, attnum)
);

-- DB2 types of the parameters of procedures created through the host (the
-- engine keeps no length, precision or scale of a routine's parameters), so
-- that call markers and QSYS2.SYSPARMS show the types as declared. position
-- counts every parameter of the procedure from 0; the other columns as in
-- declared_columns. Rows of dropped procedures go with them.
CREATE TABLE IF NOT EXISTS cwbsim.declared_parameters (
  proc_oid oid NOT NULL,
  position smallint NOT NULL,
  db2_type text NOT NULL,
  length integer NOT NULL,
  precision integer NOT NULL,
  scale integer NOT NULL,
  ccsid integer NOT NULL,
  PRIMARY KEY (proc_oid, position)
);

-- The user part of a profile's library list (after the system part QSYS,
-- QSYS2, QHLPSYS, QUSRSYS). A profile without rows here has the shipped
-- user part: QGPL, QTEMP and the library named like the profile, if any.
CREATE TABLE IF NOT EXISTS cwbsim.library_lists (
  profile varchar(10) NOT NULL,
  position smallint NOT NULL CHECK (position > 0),
  library varchar(128) NOT NULL,
  PRIMARY KEY (profile, position)
);
GRANT SELECT ON cwbsim.library_lists TO PUBLIC;

-- SQL packages: statements prepared into a package keep their text there.
CREATE TABLE IF NOT EXISTS cwbsim.sql_packages (
  library varchar(128) NOT NULL,
  package varchar(10) NOT NULL,
  statement_name varchar(128) NOT NULL,
  statement_text text NOT NULL,
  created timestamp(6) NOT NULL DEFAULT LOCALTIMESTAMP,
  PRIMARY KEY (library, package, statement_name)
);
GRANT SELECT ON cwbsim.sql_packages TO PUBLIC;

-- ---- Functions the translated statements call -----------------------------

-- Engine name -> host name: upper case when it has no upper-case letters.
-- Only ASCII letters fold, whatever the database's locale.
CREATE OR REPLACE FUNCTION cwbsim.host_name(name text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT CASE WHEN name ~ '[A-Z]' THEN name
              ELSE translate(name, 'abcdefghijklmnopqrstuvwxyz', 'ABCDEFGHIJKLMNOPQRSTUVWXYZ')
         END
$$;

-- CURRENT SERVER: the relational database name the server job was given
-- (setting cwbsim.rdb_name), else the database name in upper case.
CREATE OR REPLACE FUNCTION cwbsim.current_server() RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS $$
  SELECT coalesce(nullif(current_setting('cwbsim.rdb_name', true), ''),
                  cwbsim.host_name(current_database()))
$$;

-- CURRENT PATH: the libraries searched, in host names, as DB2 shows them.
CREATE OR REPLACE FUNCTION cwbsim.current_path() RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS $$
  SELECT coalesce(string_agg('"' || cwbsim.host_name(s) || '"', ',' ORDER BY n), '')
    FROM unnest(current_schemas(false)) WITH ORDINALITY AS p(s, n)
$$;

-- LOCATE(search, source, start): position of search in source at or after
-- start, 0 when absent (DB2's rule; a start below 1 counts as 1).
CREATE OR REPLACE FUNCTION cwbsim.locate(search text, source text, start integer)
RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT CASE WHEN search IS NULL OR source IS NULL OR start IS NULL THEN NULL
              WHEN strpos(substr(source, greatest(start, 1)), search) = 0 THEN 0
              ELSE strpos(substr(source, greatest(start, 1)), search) + greatest(start, 1) - 1
         END
$$;

-- DB2's concatenation (CONCAT and ||): a CHAR value keeps its trailing
-- blanks, as on the host (the engine's || drops them), and NULL gives NULL.
-- Numbers, dates and other values are concatenated in their text form.
CREATE OR REPLACE FUNCTION cwbsim.concat(a text, b text) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT a || b $$;
CREATE OR REPLACE FUNCTION cwbsim.concat(a bpchar, b text) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT pg_catalog.concat(a, b) $$;
CREATE OR REPLACE FUNCTION cwbsim.concat(a text, b bpchar) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT pg_catalog.concat(a, b) $$;
CREATE OR REPLACE FUNCTION cwbsim.concat(a bpchar, b bpchar) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT pg_catalog.concat(a, b) $$;
CREATE OR REPLACE FUNCTION cwbsim.concat(a anynonarray, b text) RETURNS text
LANGUAGE sql STABLE STRICT PARALLEL SAFE AS $$ SELECT pg_catalog.concat(a, b) $$;
CREATE OR REPLACE FUNCTION cwbsim.concat(a text, b anynonarray) RETURNS text
LANGUAGE sql STABLE STRICT PARALLEL SAFE AS $$ SELECT pg_catalog.concat(a, b) $$;
CREATE OR REPLACE FUNCTION cwbsim.concat(a bytea, b bytea) RETURNS bytea
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT a || b $$;

DO $$
DECLARE
  pair text[];
BEGIN
  FOREACH pair SLICE 1 IN ARRAY ARRAY[['text', 'text'], ['bpchar', 'text'], ['text', 'bpchar'],
                                      ['bpchar', 'bpchar'], ['anynonarray', 'text'],
                                      ['text', 'anynonarray'], ['bytea', 'bytea']] LOOP
    IF NOT EXISTS (SELECT 1 FROM pg_operator o
                    WHERE o.oprnamespace = 'cwbsim'::regnamespace AND o.oprname = '||'
                      AND o.oprleft = pair[1]::regtype AND o.oprright = pair[2]::regtype) THEN
      EXECUTE format('CREATE OPERATOR cwbsim.|| (LEFTARG = %s, RIGHTARG = %s, '
                     'FUNCTION = cwbsim.concat)', pair[1], pair[2]);
    END IF;
  END LOOP;
END $$;

-- Labeled durations (30 DAYS, 2 HOURS): DB2's date arithmetic keeps a DATE a
-- DATE and a TIME a TIME; the engine's would make them timestamps or refuse.
-- The number is truncated to an integer, except for SECONDS.
DO $$
BEGIN
  IF to_regtype('cwbsim.duration') IS NULL THEN
    CREATE TYPE cwbsim.duration AS (months integer, days integer, micros numeric);
  END IF;
END $$;

CREATE OR REPLACE FUNCTION cwbsim.duration(n numeric, unit text) RETURNS cwbsim.duration
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT ROW(CASE unit WHEN 'YEAR' THEN trunc(n)::integer * 12
                       WHEN 'MONTH' THEN trunc(n)::integer ELSE 0 END,
             CASE unit WHEN 'DAY' THEN trunc(n)::integer ELSE 0 END,
             CASE unit WHEN 'HOUR' THEN trunc(n) * 3600000000
                       WHEN 'MINUTE' THEN trunc(n) * 60000000
                       WHEN 'SECOND' THEN trunc(n * 1000000)
                       WHEN 'MICROSECOND' THEN trunc(n) ELSE 0 END)::cwbsim.duration
$$;

CREATE OR REPLACE FUNCTION cwbsim.duration_interval(d cwbsim.duration, sign integer)
RETURNS interval LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT make_interval(months => sign * d.months, days => sign * d.days)
         + sign * d.micros * interval '1 microsecond'
$$;

CREATE OR REPLACE FUNCTION cwbsim.date_plus(a date, d cwbsim.duration) RETURNS date
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
  SELECT CAST(a + cwbsim.duration_interval(d, 1) AS date) $$;
CREATE OR REPLACE FUNCTION cwbsim.date_minus(a date, d cwbsim.duration) RETURNS date
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
  SELECT CAST(a + cwbsim.duration_interval(d, -1) AS date) $$;
CREATE OR REPLACE FUNCTION cwbsim.timestamp_plus(a timestamp, d cwbsim.duration)
RETURNS timestamp LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
  SELECT a + cwbsim.duration_interval(d, 1) $$;
CREATE OR REPLACE FUNCTION cwbsim.timestamp_minus(a timestamp, d cwbsim.duration)
RETURNS timestamp LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
  SELECT a + cwbsim.duration_interval(d, -1) $$;
CREATE OR REPLACE FUNCTION cwbsim.time_plus(a time, d cwbsim.duration) RETURNS time
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
  SELECT a + cwbsim.duration_interval(d, 1) $$;
CREATE OR REPLACE FUNCTION cwbsim.time_minus(a time, d cwbsim.duration) RETURNS time
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
  SELECT a + cwbsim.duration_interval(d, -1) $$;

DO $$
DECLARE
  op record;
BEGIN
  FOR op IN SELECT * FROM (VALUES ('+', 'date', 'date_plus'), ('-', 'date', 'date_minus'),
                                  ('+', 'timestamp', 'timestamp_plus'),
                                  ('-', 'timestamp', 'timestamp_minus'),
                                  ('+', 'time', 'time_plus'), ('-', 'time', 'time_minus'))
                            AS v(name, lefttype, fn) LOOP
    IF NOT EXISTS (SELECT 1 FROM pg_operator o
                    WHERE o.oprnamespace = 'cwbsim'::regnamespace AND o.oprname = op.name
                      AND o.oprleft = op.lefttype::regtype
                      AND o.oprright = 'cwbsim.duration'::regtype) THEN
      EXECUTE format('CREATE OPERATOR cwbsim.%s (LEFTARG = %s, RIGHTARG = cwbsim.duration, '
                     'FUNCTION = cwbsim.%s)', op.name, op.lefttype, op.fn);
    END IF;
  END LOOP;
END $$;

GRANT EXECUTE ON FUNCTION cwbsim.host_name(text), cwbsim.current_server(),
  cwbsim.current_path(), cwbsim.locate(text, text, integer) TO PUBLIC;

-- SYSIBM.SYSDUMMY1: one row, one column IBMREQD = 'Y'.
CREATE OR REPLACE VIEW sysibm.sysdummy1 AS SELECT CAST('Y' AS char(1)) AS ibmreqd;
GRANT SELECT ON sysibm.sysdummy1 TO PUBLIC;

-- ---- Sort sequences ---------------------------------------------------------
--
-- A job with a shared-weight or unique-weight sort sequence (cwbDB_SetNLSSA)
-- compares and orders text by language rather than by code: the job's path
-- puts cwbsim_shared or cwbsim_unique ahead of pg_catalog, so its operators
-- = <> < <= > >= for text and CHAR values are the ones these schemas give,
-- and the host sorts each ORDER BY item with USING < / USING > (the
-- operators of a btree class here). Shared weight: upper and lower case sort
-- and compare equal (ICU root collation, strength 2); unique weight: every
-- character has a weight of its own in language order (ICU root collation).
CREATE COLLATION IF NOT EXISTS cwbsim.shared_weight
  (provider = icu, locale = 'und-u-ks-level2', deterministic = false);
CREATE COLLATION IF NOT EXISTS cwbsim.unique_weight (provider = icu, locale = 'und');

DO $$
DECLARE
  w text;
  t text;
  op record;
BEGIN
  FOREACH w IN ARRAY ARRAY['shared', 'unique'] LOOP
    EXECUTE format('CREATE SCHEMA IF NOT EXISTS cwbsim_%s', w);
    EXECUTE format('GRANT USAGE ON SCHEMA cwbsim_%s TO PUBLIC', w);
    FOREACH t IN ARRAY ARRAY['text', 'bpchar'] LOOP
      FOR op IN SELECT * FROM (VALUES ('lt', '<', 'btlt'), ('le', '<=', 'btle'),
                                      ('eq', '=', 'bteq'), ('ge', '>=', 'btge'),
                                      ('gt', '>', 'btgt'), ('ne', '<>', 'btne'))
                        AS v(name, sym, unused) LOOP
        -- The engine's own operator, named so: the job's path finds these.
        EXECUTE format('CREATE OR REPLACE FUNCTION cwbsim_%1$s.%3$s_%2$s(a %3$s, b %3$s) '
                       'RETURNS boolean LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS '
                       '$f$ SELECT a COLLATE cwbsim.%1$s_weight OPERATOR(pg_catalog.%4$s) '
                       'b COLLATE cwbsim.%1$s_weight $f$',
                       w, op.name, t, op.sym);
      END LOOP;
      EXECUTE format('CREATE OR REPLACE FUNCTION cwbsim_%1$s.%2$s_cmp(a %2$s, b %2$s) '
                     'RETURNS integer LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS '
                     '$f$ SELECT CASE WHEN a COLLATE cwbsim.%1$s_weight OPERATOR(pg_catalog.<) '
                     'b COLLATE cwbsim.%1$s_weight THEN -1 '
                     'WHEN a COLLATE cwbsim.%1$s_weight OPERATOR(pg_catalog.>) '
                     'b COLLATE cwbsim.%1$s_weight THEN 1 ELSE 0 END $f$',
                     w, t);
      IF NOT EXISTS (SELECT 1 FROM pg_operator o
                      WHERE o.oprnamespace = format('cwbsim_%s', w)::regnamespace
                        AND o.oprname = '<' AND o.oprleft = t::regtype) THEN
        EXECUTE format('CREATE OPERATOR cwbsim_%1$s.< (LEFTARG = %2$s, RIGHTARG = %2$s, '
                       'FUNCTION = cwbsim_%1$s.%2$s_lt, COMMUTATOR = >, NEGATOR = >=)', w, t);
        EXECUTE format('CREATE OPERATOR cwbsim_%1$s.<= (LEFTARG = %2$s, RIGHTARG = %2$s, '
                       'FUNCTION = cwbsim_%1$s.%2$s_le, COMMUTATOR = >=, NEGATOR = >)', w, t);
        EXECUTE format('CREATE OPERATOR cwbsim_%1$s.= (LEFTARG = %2$s, RIGHTARG = %2$s, '
                       'FUNCTION = cwbsim_%1$s.%2$s_eq, COMMUTATOR = =, NEGATOR = <>)', w, t);
        EXECUTE format('CREATE OPERATOR cwbsim_%1$s.>= (LEFTARG = %2$s, RIGHTARG = %2$s, '
                       'FUNCTION = cwbsim_%1$s.%2$s_ge, COMMUTATOR = <=, NEGATOR = <)', w, t);
        EXECUTE format('CREATE OPERATOR cwbsim_%1$s.> (LEFTARG = %2$s, RIGHTARG = %2$s, '
                       'FUNCTION = cwbsim_%1$s.%2$s_gt, COMMUTATOR = <, NEGATOR = <=)', w, t);
        EXECUTE format('CREATE OPERATOR cwbsim_%1$s.<> (LEFTARG = %2$s, RIGHTARG = %2$s, '
                       'FUNCTION = cwbsim_%1$s.%2$s_ne, COMMUTATOR = <>, NEGATOR = =)', w, t);
        EXECUTE format('CREATE OPERATOR CLASS cwbsim_%1$s.%2$s_ops FOR TYPE %2$s USING btree AS '
                       'OPERATOR 1 cwbsim_%1$s.< , OPERATOR 2 cwbsim_%1$s.<= , '
                       'OPERATOR 3 cwbsim_%1$s.= , OPERATOR 4 cwbsim_%1$s.>= , '
                       'OPERATOR 5 cwbsim_%1$s.> , FUNCTION 1 cwbsim_%1$s.%2$s_cmp(%2$s, %2$s)',
                       w, t);
      END IF;
    END LOOP;
  END LOOP;
END $$;

-- Under shared weight a LIKE pattern matches without regard to case as well
-- (LIKE and NOT LIKE are the operators ~~ and !~~ the job's path finds).
DO $$
DECLARE
  t text;
BEGIN
  FOREACH t IN ARRAY ARRAY['text', 'bpchar'] LOOP
    EXECUTE format('CREATE OR REPLACE FUNCTION cwbsim_shared.%1$s_like(a %1$s, p text) '
                   'RETURNS boolean LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS '
                   '$f$ SELECT a OPERATOR(pg_catalog.~~*) p $f$', t);
    EXECUTE format('CREATE OR REPLACE FUNCTION cwbsim_shared.%1$s_not_like(a %1$s, p text) '
                   'RETURNS boolean LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS '
                   '$f$ SELECT a OPERATOR(pg_catalog.!~~*) p $f$', t);
    IF NOT EXISTS (SELECT 1 FROM pg_operator o
                    WHERE o.oprnamespace = 'cwbsim_shared'::regnamespace
                      AND o.oprname = '~~' AND o.oprleft = t::regtype) THEN
      EXECUTE format('CREATE OPERATOR cwbsim_shared.~~ (LEFTARG = %1$s, RIGHTARG = text, '
                     'FUNCTION = cwbsim_shared.%1$s_like, NEGATOR = !~~)', t);
      EXECUTE format('CREATE OPERATOR cwbsim_shared.!~~ (LEFTARG = %1$s, RIGHTARG = text, '
                     'FUNCTION = cwbsim_shared.%1$s_not_like, NEGATOR = ~~)', t);
    END IF;
  END LOOP;
END $$;
