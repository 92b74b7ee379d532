-- The application server's login gets only the statements it runs, on the
-- tables it names; the tables belong to the schema's owner, the role
-- zelvano-dbinit connected as. Run it as that owner, in the database, after
-- zelvano-dbinit (and again after every run of it: the tables are created anew):
--   psql -h HOST -U zelvano_owner -d zelvano -v app=zelvano_app -f roles.sql
-- The login named by app (default zelvano_app) must exist.
\set ON_ERROR_STOP on
\if :{?app}
\else
\set app zelvano_app
\endif
SELECT set_config('zelvano.app', :'app', false);

DO $$
DECLARE
    app text := current_setting('zelvano.app');
    owned text := current_schema();
BEGIN
    -- Nobody else creates objects in the schema or touches its tables.
    EXECUTE format('REVOKE ALL ON SCHEMA %I FROM PUBLIC', owned);
    EXECUTE format('REVOKE ALL ON ALL TABLES IN SCHEMA %I FROM PUBLIC, %I', owned, app);
    EXECUTE format('GRANT USAGE ON SCHEMA %I TO %I', owned, app);
    -- Read by the providers, the list's lookups and the mail.
    EXECUTE format('GRANT SELECT ON BI_EMPLE, GN_WEBSE, GN_USUAR, NM_ENTID, NM_MRETI, GN_INFNO,'
                   ' NM_PLACA, NM_PROAR, GN_LOGFI, NM_VARIG TO %I', app);
    -- A decision updates the request and inserts the withdrawal and the task.
    EXECUTE format('GRANT SELECT, UPDATE ON NM_TERET TO %I', app);
    EXECUTE format('GRANT SELECT, INSERT ON NM_RETCE, WF_NHTAR TO %I', app);
    -- The number generator inserts or advances its counter.
    EXECUTE format('GRANT SELECT, INSERT, UPDATE ON GN_CONSE TO %I', app);
    -- A notice that failed is kept, and a resend takes and marks it.
    EXECUTE format('GRANT SELECT, INSERT, UPDATE ON NM_AVPEN TO %I', app);
    -- The reminders of pending requests record each day's reminder.
    EXECUTE format('GRANT SELECT, INSERT, UPDATE ON NM_RECOR TO %I', app);
END
$$;
