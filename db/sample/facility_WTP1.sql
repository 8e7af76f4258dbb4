-- Sample facility WTP1: the variables of the demo SCADA files
-- (samples/demo/data), linked to collector 101, a lock date and logbooks.
INSERT INTO settings (setting, curvalue) VALUES ('LockDate', '2024-01-01 00:00:00');
INSERT INTO logbook (id, name) VALUES (1, 'Operations'), (2, 'Maintenance');

INSERT INTO vardesc (varid, varnum, name, vartype, units, decplaces, description, scadatag, statistic, scalefactor,
                     source_cnn_approval, interfacetype, starttime, stoptime, y5_interface_id, y5_enabled) VALUES
    (1001, 1, 'Influent flow, hourly average', 'H', 'L/s', 2, NULL, 'FIT101_INF_FLOW', 'AVERAGE', 1, 1, 'SAME', '1899-12-30 00:00', '1899-12-30 01:00', 101, -1),
    (1002, 2, 'Influent flow, daily maximum', 'P', 'L/s', 2, NULL, 'FIT101_INF_FLOW', 'MAXIMUM', 1, 1, 'SAME', '1899-12-30 00:00', '1899-12-30 23:59', 101, -1),
    (1003, 3, 'Effluent flow, hourly average', 'H', 'L/s', 2, NULL, 'FIT201_EFF_FLOW', 'AVERAGE', 1, 1, 'SAME', '1899-12-30 00:00', '1899-12-30 01:00', 101, -1),
    (1004, 4, 'Tank level, hourly last', 'H', 'm', 3, NULL, 'LIT301_TANK_LEVEL', 'LAST', 1, 1, 'SAME', '1899-12-30 00:00', '1899-12-30 01:00', 101, -1),
    (1005, 5, 'Tank level, daily minimum', 'P', 'm', 3, NULL, 'LIT301_TANK_LEVEL', 'MINIMUM', 1, 1, 'SAME', '1899-12-30 00:00', '1899-12-30 23:59', 101, -1),
    (1006, 6, 'Pump 1 run hours', 'P', 'h', 2, NULL, 'P101_RUN', 'TIMEGT(0.5)', 0.0166666666666667, 1, 'SAME', '1899-12-30 00:00', '1899-12-30 23:59', 101, -1),
    (1007, 7, 'Pump 2 run hours', 'P', 'h', 2, NULL, 'P102_RUN', 'TIMEGT(0.5)', 0.0166666666666667, 1, 'SAME', '1899-12-30 00:00', '1899-12-30 23:59', 101, -1),
    (1008, 8, 'Influent volume, daily', 'P', 'm3', 0, NULL, 'FQ101_TOTAL', 'DIFF', 1, 1, 'SAME', '1899-12-30 00:00', '1899-12-30 23:59', 101, -1),
    (1009, 9, 'Influent volume, hourly', 'H', 'm3', 1, NULL, 'FQ101_TOTAL', 'DIFF', 1, 1, 'SAME', '1899-12-30 00:00', '1899-12-30 01:00', 101, -1),
    (1010, 10, 'Manual grab sample', 'P', 'mg/L', 2, 'Entered by hand; not linked', NULL, NULL, 1, 0, 'SAME', NULL, NULL, NULL, 0);

-- Where the variables sit in the plant (the variable picker's location column).
UPDATE vardesc SET locid = 110 WHERE varid IN (1001, 1002, 1008, 1009);
UPDATE vardesc SET locid = 120, description = 'Hours pump 1 ran, from its run signal' WHERE varid = 1006;
