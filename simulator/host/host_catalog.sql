-- The runtime's part of the host catalog, installed by scripts/simsys after
-- simulator/sql/*.sql: where the DB2 types of columns created through the
-- host are recorded, so that they are described with those types.
CREATE SCHEMA IF NOT EXISTS cwbsim;
GRANT USAGE ON SCHEMA cwbsim TO PUBLIC;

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
GRANT SELECT, INSERT, UPDATE, DELETE ON cwbsim.declared_columns TO PUBLIC;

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
GRANT SELECT, INSERT, UPDATE, DELETE ON cwbsim.declared_parameters TO PUBLIC;

-- Records of dropped tables go with them, so a table that later gets the same
-- OID is never described with another table's types.
CREATE OR REPLACE FUNCTION cwbsim.forget_dropped_columns() RETURNS event_trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
  DELETE FROM cwbsim.declared_columns d
   USING pg_event_trigger_dropped_objects() o
   WHERE o.classid = 'pg_class'::regclass AND o.objsubid = 0 AND d.table_oid = o.objid;
  DELETE FROM cwbsim.declared_parameters d
   USING pg_event_trigger_dropped_objects() o
   WHERE o.classid = 'pg_proc'::regclass AND d.proc_oid = o.objid;
END $$;
DROP EVENT TRIGGER IF EXISTS cwbsim_forget_dropped_columns;
CREATE EVENT TRIGGER cwbsim_forget_dropped_columns ON sql_drop
  EXECUTE FUNCTION cwbsim.forget_dropped_columns();

-- Jobs keep the statements prepared into SQL packages in the host catalog's
-- package store.
DO $$ BEGIN
  IF to_regclass('cwbsim.sql_packages') IS NOT NULL THEN
    GRANT SELECT, INSERT, UPDATE ON cwbsim.sql_packages TO PUBLIC;
  END IF;
END $$;

-- Everyone reads the recorded types (describing a result needs them), but only
-- the owner of a table records types for it.
ALTER TABLE cwbsim.declared_columns ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS declared_read ON cwbsim.declared_columns;
DROP POLICY IF EXISTS declared_insert ON cwbsim.declared_columns;
DROP POLICY IF EXISTS declared_update ON cwbsim.declared_columns;
DROP POLICY IF EXISTS declared_delete ON cwbsim.declared_columns;
CREATE POLICY declared_read ON cwbsim.declared_columns FOR SELECT USING (true);
CREATE POLICY declared_insert ON cwbsim.declared_columns FOR INSERT
  WITH CHECK (pg_has_role(current_user,
                          (SELECT c.relowner FROM pg_class c WHERE c.oid = table_oid), 'USAGE'));
CREATE POLICY declared_update ON cwbsim.declared_columns FOR UPDATE
  USING (pg_has_role(current_user,
                     (SELECT c.relowner FROM pg_class c WHERE c.oid = table_oid), 'USAGE'))
  WITH CHECK (pg_has_role(current_user,
                          (SELECT c.relowner FROM pg_class c WHERE c.oid = table_oid), 'USAGE'));
CREATE POLICY declared_delete ON cwbsim.declared_columns FOR DELETE
  USING (pg_has_role(current_user,
                     (SELECT c.relowner FROM pg_class c WHERE c.oid = table_oid), 'USAGE'));

-- Likewise the types of procedure parameters: read by everyone, recorded only
-- by the owner of the procedure.
ALTER TABLE cwbsim.declared_parameters ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS parameters_read ON cwbsim.declared_parameters;
DROP POLICY IF EXISTS parameters_write ON cwbsim.declared_parameters;
CREATE POLICY parameters_read ON cwbsim.declared_parameters FOR SELECT USING (true);
CREATE POLICY parameters_write ON cwbsim.declared_parameters FOR ALL
  USING (pg_has_role(current_user,
                     (SELECT p.proowner FROM pg_proc p WHERE p.oid = proc_oid), 'USAGE'))
  WITH CHECK (pg_has_role(current_user,
                          (SELECT p.proowner FROM pg_proc p WHERE p.oid = proc_oid), 'USAGE'));
