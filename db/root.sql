-- Root area (database "ZEPROOT") of the Velm-compatible test database: the
-- system-wide tables that the collector reads and writes. Names are left
-- unquoted so that PostgreSQL folds them to lower case and the collector's
-- SQL, written in the SQL Server dialect with mixed-case names, finds them.
-- Only the table "USER" is created quoted, because its queries quote it.
--
-- Flags are whole numbers: -1 is true, 0 is false.

-- One row per collector (interface).
CREATE TABLE y5_server (
    interface_id            integer PRIMARY KEY,
    name                    varchar(100) NOT NULL,
    description             varchar(255),
    enabled                 smallint,
    override_audituser      varchar(50),
    audituser               varchar(50),
    audittimestamp          timestamp,
    collector_dateadjust    double precision DEFAULT 0,
    collector_zeptimezoneid integer,
    lu_id                   integer,
    lu_version              varchar(20)
);

-- One row per facility; the upper-cased file name names its database.
CREATE TABLE facility (
    id        serial PRIMARY KEY,
    filename  varchar(50) NOT NULL UNIQUE,
    name      varchar(100),
    directory varchar(255)
);

CREATE TABLE zeptimezone (
    zeptimezoneid integer PRIMARY KEY,
    timezonename  varchar(100),
    description   varchar(255)
);

-- Biases in minutes: UTC = local + bias.
CREATE TABLE zeptimezone_bias (
    zeptimezoneid  integer NOT NULL REFERENCES zeptimezone,
    yearid         integer NOT NULL,
    bias_standard  integer,
    bias_daylight  integer,
    start_standard timestamp,
    start_daylight timestamp,
    PRIMARY KEY (zeptimezoneid, yearid)
);

-- Last run of each collector per facility.
CREATE TABLE y5_server_run (
    interface_id   integer NOT NULL,
    filename       varchar(50) NOT NULL,
    lastrun        timestamp,
    audituser      varchar(50),
    audittimestamp timestamp,
    workstation    varchar(100),
    netuser        varchar(100),
    ip             varchar(255),
    localpath      varchar(255),
    PRIMARY KEY (interface_id, filename)
);

-- Recalculation requests queued for Velm.
CREATE TABLE calcqueue (
    id        serial PRIMARY KEY,
    status    integer,
    vlist     varchar(4000),
    datestart timestamp,
    dateend   timestamp,
    facility  varchar(50),
    audituser varchar(50)
);

-- The file store; directory and file name are kept in upper case.
CREATE TABLE files (
    id             serial PRIMARY KEY,
    dirname        varchar(255) NOT NULL,
    filename       varchar(255) NOT NULL,
    audituser      varchar(50),
    audittimestamp timestamp,
    filedata       bytea,
    UNIQUE (dirname, filename)
);

-- Registered collector definitions and their features.
CREATE TABLE y5_server_lu (
    lu_id                        varchar(20) NOT NULL,
    lu_version                   varchar(20) NOT NULL,
    lu_locale_id                 varchar(20) NOT NULL,
    quick_desc                   varchar(255),
    collector_context            varchar(255),
    collector_type               varchar(255),
    collector_com                varchar(255),
    browser_implemented          smallint,
    chm_file_id                  integer,
    ud_req1                      smallint,
    ud_req2                      smallint,
    ud_req3                      smallint,
    ud_req4                      smallint,
    ud_req5                      smallint,
    ud_caption1                  varchar(255),
    ud_caption2                  varchar(255),
    ud_caption3                  varchar(255),
    ud_caption4                  varchar(255),
    ud_caption5                  varchar(255),
    browser_plugin_file_id       integer,
    browser_chm_article_id       varchar(255),
    browser_req1                 smallint,
    browser_req2                 smallint,
    browser_req3                 smallint,
    browser_req4                 smallint,
    browser_req5                 smallint,
    browser_caption1             varchar(255),
    browser_caption2             varchar(255),
    browser_caption3             varchar(255),
    browser_caption4             varchar(255),
    browser_caption5             varchar(255),
    collector_dateadjust_imp     smallint,
    collector_dateadjust_caption varchar(255),
    PRIMARY KEY (lu_id, lu_locale_id, lu_version)
);

CREATE TABLE y5_lu_f_lu (
    lu_id        varchar(20) NOT NULL,
    lu_version   varchar(20) NOT NULL,
    lu_locale_id varchar(20) NOT NULL,
    keyvalue     varchar(255),
    curvalue     varchar(255),
    key_desc     varchar(255)
);

-- Velm users; passwords are stored in Velm's own scrambled form.
CREATE TABLE "USER" (
    id       serial PRIMARY KEY,
    username varchar(50) NOT NULL UNIQUE,
    password varchar(100),
    usertype varchar(20),
    fullname varchar(100)
);
