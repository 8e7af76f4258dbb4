-- Sample facility WTP2: the variables of the demo SCADA files
-- (samples/demo/data), linked to collector 101, a lock date and logbooks.
INSERT INTO settings (setting, curvalue) VALUES ('LockDate', '2024-01-01 00:00:00');
INSERT INTO logbook (id, name) VALUES (1, 'Operations'), (2, 'Maintenance');

INSERT INTO vardesc (varid, varnum, name, vartype, units, decplaces, description, scadatag, statistic, scalefactor,
                     source_cnn_approval, interfacetype, starttime, stoptime, y5_interface_id, y5_enabled) VALUES
    (2001, 1, 'Turbidity, daily average', 'P', 'NTU', 3, NULL, 'AIT401_TURB', 'AVERAGE', 1, 1, 'SAME', '1899-12-30 00:00', '1899-12-30 23:59', 101, -1),
    (2002, 2, 'Chlorine residual, hourly minimum', 'H', 'mg/L', 3, NULL, 'AIT402_CL2', 'MINIMUM', 1, 1, 'SAME', '1899-12-30 00:00', '1899-12-30 01:00', 101, -1),
    (2003, 3, 'pH, daily range', 'P', 'pH', 2, NULL, 'AIT403_PH', 'RANGE', 1, 1, 'SAME', '1899-12-30 00:00', '1899-12-30 23:59', 101, -1),
    (2004, 4, 'Temperature, daily average', 'P', 'C', 1, NULL, 'TIT501_TEMP', 'AVERAGE', 1, 1, 'SAME', '1899-12-30 00:00', '1899-12-30 23:59', 101, -1),
    (2005, 5, 'Pressure, hourly maximum', 'H', 'bar', 2, NULL, 'PIT601_PRESS', 'MAXIMUM', 1, 1, 'SAME', '1899-12-30 00:00', '1899-12-30 01:00', 101, -1),
    (2006, 6, 'Dissolved oxygen, daily count', 'P', NULL, 0, NULL, 'DO701_OXYGEN', 'COUNT', 1, 1, 'SAME', '1899-12-30 00:00', '1899-12-30 23:59', 101, -1),
    (2007, 7, 'Disabled variable', 'P', NULL, 2, NULL, 'AIT401_TURB', 'MAXIMUM', 1, 1, 'SAME', '1899-12-30 00:00', '1899-12-30 23:59', 101, 0);
