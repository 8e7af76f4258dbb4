-- The tables of one facility's database (named after the facility's
-- upper-cased file name). The start script loads this file, then
-- procedures.sql, into a template from which every facility database is
-- copied.
--
-- Flags are whole numbers: -1 is true, 0 is false.

-- The facility's variables; the collector fills those whose
-- y5_interface_id is its interface id and whose y5_enabled is -1.
CREATE TABLE vardesc (
    varid               integer PRIMARY KEY,
    varnum              integer,
    name                varchar(100),
    vartype             varchar(1) NOT NULL,
    units               varchar(50),
    decplaces           smallint,
    description         varchar(255),
    scadatag            varchar(255),
    statistic           varchar(50),
    scalefactor         double precision,
    source_cnn_approval integer,
    deadband            double precision,
    filtertag           varchar(255),
    filterop            varchar(10),
    filterval           double precision,
    highrange           double precision,
    interfacetype       varchar(20),
    lowrange            double precision,
    starttime           timestamp,  -- time of day on 1899-12-30
    stoptime            timestamp,
    y5_interface_id     integer,
    y5_enabled          smallint NOT NULL DEFAULT 0,
    locid               integer     -- the variable's location
);

-- Facility settings such as 'LockDate'.
CREATE TABLE settings (
    setting  varchar(50) PRIMARY KEY,
    curvalue varchar(255)
);

-- Approval levels.
CREATE TABLE approvalini (
    id   integer PRIMARY KEY,
    name varchar(50)
);
INSERT INTO approvalini (id, name) VALUES (0, 'Not approved'), (1, 'Reviewed'), (2, 'Approved'), (3, 'Final');

CREATE TABLE logbook (
    id   integer PRIMARY KEY,
    name varchar(100)
);

CREATE TABLE logbookentries (
    id             serial PRIMARY KEY,
    lbid           integer NOT NULL,
    datestamp      timestamp,
    timestamp      timestamp,
    comment        text,
    audituser      varchar(50),
    audittimestamp timestamp
);

-- Values: one row per variable and slot (per day in datatbl), written only
-- through the stored procedures of procedures.sql.
CREATE TABLE datatbl (
    datestamp      timestamp NOT NULL,
    varid          integer NOT NULL,
    curvalue       double precision,
    textvalue      varchar(255),
    status         integer NOT NULL DEFAULT 0,
    forced         integer NOT NULL DEFAULT 0,
    audituser      varchar(50),
    audittimestamp timestamp,
    PRIMARY KEY (varid, datestamp)
);

CREATE TABLE datatbl_c (
    datestamp      timestamp NOT NULL,
    varid          integer NOT NULL,
    comment        varchar(2000),
    audituser      varchar(50),
    audittimestamp timestamp,
    PRIMARY KEY (varid, datestamp)
);

-- The interval tables: 4-hourly, hourly, 30-, 15-, 5- and 1-minute.
DO $$
DECLARE
    s text;
BEGIN
    FOREACH s IN ARRAY ARRAY['4', 'h', '3', 'f', '5', '1'] LOOP
        EXECUTE format($f$
            CREATE TABLE datadd%1$s (
                datestamp      timestamp NOT NULL,
                varid          integer NOT NULL,
                curvalue       double precision,
                textvalue      varchar(255),
                status         integer NOT NULL DEFAULT 0,
                forced         integer NOT NULL DEFAULT 0,
                audituser      varchar(50),
                audittimestamp timestamp,
                PRIMARY KEY (varid, datestamp)
            );
            CREATE TABLE datadd%1$s_c (
                datestamp      timestamp NOT NULL,
                varid          integer NOT NULL,
                comment        varchar(2000),
                audituser      varchar(50),
                audittimestamp timestamp,
                PRIMARY KEY (varid, datestamp)
            );
        $f$, s);
    END LOOP;
END
$$;
