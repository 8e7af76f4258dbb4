-- Sample root rows: two facilities, collectors (interface 101 is the one the
-- sandbox uses) and time zones. Loaded by `velm-testdb.sh start --sample`
-- (the sandbox and the integration tests).
INSERT INTO facility (filename, name, directory) VALUES
    ('WTP1', 'North Water Treatment Plant', '127.0.0.1'),
    ('WTP2', 'South Water Treatment Plant', '127.0.0.1');

INSERT INTO zeptimezone (zeptimezoneid, timezonename, description) VALUES
    (1, 'UTC', 'Coordinated Universal Time'),
    (2, 'Central European Time', 'UTC+1, daylight time UTC+2');

-- Biases in minutes (UTC = local + bias), one row per year.
INSERT INTO zeptimezone_bias (zeptimezoneid, yearid, bias_standard, bias_daylight, start_standard, start_daylight)
SELECT 1, y, 0, 0, NULL, NULL FROM generate_series(2020, 2040) AS y;
INSERT INTO zeptimezone_bias (zeptimezoneid, yearid, bias_standard, bias_daylight, start_standard, start_daylight)
SELECT 2, y, -60, -120,
       -- last Sundays of October and March, 02:00 and 03:00 local time
       date_trunc('day', make_timestamp(y, 10, 31, 0, 0, 0))
           - make_interval(days => extract(dow FROM make_timestamp(y, 10, 31, 0, 0, 0))::int) + interval '3 hours',
       date_trunc('day', make_timestamp(y, 3, 31, 0, 0, 0))
           - make_interval(days => extract(dow FROM make_timestamp(y, 3, 31, 0, 0, 0))::int) + interval '2 hours'
FROM generate_series(2020, 2040) AS y;

INSERT INTO y5_server (interface_id, name, description, enabled, override_audituser, audituser, audittimestamp,
                       collector_dateadjust, collector_zeptimezoneid, lu_id, lu_version) VALUES
    (101, 'SCADA CSV collector', 'Plant SCADA CSV files', -1, 'SCADA_IMPORT', 'ADMIN', '2024-01-15 09:30:00',
     0, 1, 27350, '8.0.3'),
    (102, 'Spare collector', 'Not in use', 0, NULL, 'ADMIN', NULL, 0, 1, 27350, '8.0.3'),
    -- Linked to an older version of this program; its lower-case name sorts
    -- first only when names are compared without regard to case.
    (103, 'legacy collector', 'Old interface version', 0, NULL, 'ADMIN', NULL, 0, 1, 27350, '7.2.0'),
    -- A collector of another product, which this program never lists.
    (104, 'Another product''s collector', 'Other product', -1, NULL, 'ADMIN', NULL, 0, 1, 20110, '8.0.3');

-- The super user of the sandbox, for the protected import (login ADMIN,
-- password "sandbox"; the password is kept in Velm's stored form).
INSERT INTO "USER" (username, password, usertype, fullname) VALUES
    ('ADMIN', 'ZXVNBEPDWQQQ', 'Super', 'Administrator');
