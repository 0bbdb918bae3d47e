-- QSYS2.SYSROUTINES and QSYS2.SYSPARMS as views over the engine's catalog.
--
-- Procedures and functions of every library (not the engine's own, not the
-- host's catalog helpers, not aggregates). Columns carry DB2's system names
-- (SPECSCHEMA, SPECNAME, RTNTYPE, IN_PARMS ...) and, beside them, the long
-- names (SPECIFIC_SCHEMA, ROUTINE_NAME ...). A refcursor OUT or INOUT
-- parameter of a procedure is one of its result sets (RESULTS), not a
-- parameter. The specific name is the routine's name, followed by _ and the
-- engine's number for it when the name is overloaded in its library.

CREATE OR REPLACE VIEW cwbsim.catalog_routines AS
SELECT p.oid,
       l.library,
       cwbsim.host_name(p.proname) AS routine_name,
       CASE WHEN count(*) OVER (PARTITION BY p.pronamespace, p.proname) > 1
            THEN cwbsim.host_name(p.proname) || '_' || p.oid::text
            ELSE cwbsim.host_name(p.proname) END AS specific_name,
       CASE WHEN p.prokind = 'p' THEN 'PROCEDURE' ELSE 'FUNCTION' END AS routine_type,
       p.prolang,
       pg_get_userbyid(p.proowner) AS definer
  FROM pg_proc p
  JOIN cwbsim.catalog_libraries l ON l.nspoid = p.pronamespace
 WHERE p.prokind IN ('p', 'f')
   AND NOT l.system_library;

-- Each argument of a routine, in order, with its mode; table-function output
-- columns (mode t) are not parameters.
CREATE OR REPLACE VIEW cwbsim.catalog_arguments AS
SELECT r.oid, a.n AS position, a.type_oid,
       CASE coalesce(p.proargmodes[a.n], 'i')
         WHEN 'o' THEN 'OUT' WHEN 'b' THEN 'INOUT' ELSE 'IN' END AS mode,
       nullif(p.proargnames[a.n], '') AS name,
       a.type_oid = 'refcursor'::regtype AND coalesce(p.proargmodes[a.n], 'i') IN ('o', 'b')
         AS result_set
  FROM cwbsim.catalog_routines r
  JOIN pg_proc p ON p.oid = r.oid
 CROSS JOIN LATERAL unnest(coalesce(p.proallargtypes, p.proargtypes::oid[]))
       WITH ORDINALITY AS a(type_oid, n)
 WHERE coalesce(p.proargmodes[a.n], 'i') <> 't';

CREATE OR REPLACE VIEW qsys2.sysroutines AS
SELECT CAST(r.library AS varchar(128)) AS specschema,
       CAST(r.specific_name AS varchar(128)) AS specname,
       CAST(r.library AS varchar(128)) AS rtnschema,
       CAST(r.routine_name AS varchar(128)) AS rtnname,
       CAST(r.routine_type AS varchar(9)) AS rtntype,
       CAST((SELECT count(*) FROM cwbsim.catalog_arguments a
              WHERE a.oid = r.oid AND NOT a.result_set AND a.mode = 'IN') AS smallint) AS in_parms,
       CAST((SELECT count(*) FROM cwbsim.catalog_arguments a
              WHERE a.oid = r.oid AND NOT a.result_set AND a.mode = 'OUT') AS smallint)
         AS out_parms,
       CAST((SELECT count(*) FROM cwbsim.catalog_arguments a
              WHERE a.oid = r.oid AND NOT a.result_set AND a.mode = 'INOUT') AS smallint)
         AS inout_parms,
       CAST((SELECT count(*) FROM cwbsim.catalog_arguments a
              WHERE a.oid = r.oid AND a.result_set) AS smallint) AS results,
       CAST(cwbsim.host_name(r.definer) AS varchar(128)) AS definer,
       CAST(CASE WHEN lang.lanname IN ('sql', 'plpgsql') THEN 'SQL' ELSE 'EXTERNAL' END
            AS varchar(8)) AS body,
       CAST(upper(lang.lanname) AS varchar(8)) AS language,
       CAST(r.library AS varchar(128)) AS specific_schema,
       CAST(r.specific_name AS varchar(128)) AS specific_name,
       CAST(r.library AS varchar(128)) AS routine_schema,
       CAST(r.routine_name AS varchar(128)) AS routine_name,
       CAST(r.routine_type AS varchar(9)) AS routine_type
  FROM cwbsim.catalog_routines r
  JOIN pg_language lang ON lang.oid = r.prolang;

CREATE OR REPLACE VIEW qsys2.sysparms AS
SELECT CAST(r.library AS varchar(128)) AS specschema,
       CAST(r.specific_name AS varchar(128)) AS specname,
       CAST(row_number() OVER (PARTITION BY a.oid ORDER BY a.position) AS integer) AS parmno,
       CAST(a.mode AS varchar(5)) AS parmmode,
       CAST(cwbsim.host_name(a.name) AS varchar(128)) AS parmname,
       CAST(t.type_name AS varchar(128)) AS data_type,
       CASE WHEN t.type_name IN ('DECIMAL', 'NUMERIC') THEN k.num_scale
            WHEN t.type_name IN ('SMALLINT', 'INTEGER', 'BIGINT') THEN 0 END AS scale,
       CASE WHEN t.type_name IN ('DECIMAL', 'NUMERIC', 'SMALLINT', 'INTEGER', 'BIGINT', 'REAL',
                                 'DOUBLE') THEN k.num_precision END AS precision,
       k.ccsid AS ccsid,
       CASE WHEN t.type_name IN ('CHAR', 'VARCHAR', 'GRAPHIC', 'VARGRAPHIC', 'CLOB', 'BLOB',
                                 'DBCLOB') THEN k.length END AS charlen,
       CAST('YES' AS varchar(3)) AS nulls,
       CAST(r.library AS varchar(128)) AS specific_schema,
       CAST(r.specific_name AS varchar(128)) AS specific_name,
       CAST(row_number() OVER (PARTITION BY a.oid ORDER BY a.position) AS integer)
         AS ordinal_position,
       CAST(a.mode AS varchar(5)) AS parameter_mode,
       CAST(cwbsim.host_name(a.name) AS varchar(128)) AS parameter_name,
       CAST('YES' AS varchar(3)) AS is_nullable
  FROM cwbsim.catalog_arguments a
  JOIN cwbsim.catalog_routines r ON r.oid = a.oid
  -- The type as declared when the procedure was created through the host,
  -- else the one the engine's type stands for.
  LEFT JOIN cwbsim.declared_parameters d ON d.proc_oid = a.oid AND d.position = a.position - 1
 CROSS JOIN LATERAL cwbsim.db2_type_of(a.type_oid, -1) e
 CROSS JOIN LATERAL (SELECT coalesce(d.db2_type, e.type_name) AS type_name,
                            coalesce(d.length, e.length) AS length,
                            coalesce(d.precision, e.num_precision) AS num_precision,
                            coalesce(d.scale, e.num_scale) AS num_scale,
                            coalesce(d.ccsid, e.ccsid) AS ccsid) t
 CROSS JOIN LATERAL cwbsim.catalog_attributes(t.type_name, t.length, t.num_precision,
                                              t.num_scale, t.ccsid) k
 WHERE NOT a.result_set;

GRANT SELECT ON qsys2.sysroutines, qsys2.sysparms TO PUBLIC;
