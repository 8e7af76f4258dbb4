-- The data-table stored procedures of a facility database, as PL/pgSQL
-- functions. The collector calls them as {call NAME(?,...)}; the ODBC driver
-- turns such a call into SELECT * FROM name(inputs) and hands the columns of
-- the result row back through the output-bound parameters. So every function
-- lists its parameters, IN and OUT, in exactly the order of the collector's
-- call, and a function that finds nothing leaves its OUT parameters null.
--
-- Inside the bodies, `#variable_conflict use_column` makes bare names refer
-- to columns; parameters are always qualified with the function's name.
--
-- A slot is the half-open range [slot start, slot end); a slot whose end is
-- not after its start holds just its start.

CREATE FUNCTION velm_in_slot(stamp timestamp, slot_start timestamp, slot_end timestamp)
RETURNS boolean LANGUAGE sql IMMUTABLE AS $$
    SELECT stamp >= slot_start AND (stamp < slot_end OR (slot_end <= slot_start AND stamp = slot_start))
$$;

-- Interval tables: one set of procedures per table suffix.
DO $outer$
DECLARE
    s text;
BEGIN
    FOREACH s IN ARRAY ARRAY['4', 'h', '3', 'f', '5', '1'] LOOP
        -- Write a value: it replaces whatever the slot held; the forced flag
        -- of the replaced row is kept.
        EXECUTE format($f$
            CREATE FUNCTION writedd%1$s("date" timestamp, varid integer, "value" double precision,
                                         textvalue varchar, audituser varchar, slotstarttime timestamp,
                                         slotendtime timestamp, status integer)
            RETURNS void LANGUAGE plpgsql AS $b$
            #variable_conflict use_column
            DECLARE
                keep integer;
            BEGIN
                SELECT d.forced INTO keep FROM datadd%1$s d
                 WHERE d.varid = writedd%1$s.varid
                   AND velm_in_slot(d.datestamp, writedd%1$s.slotstarttime, writedd%1$s.slotendtime)
                 ORDER BY d.datestamp LIMIT 1;
                DELETE FROM datadd%1$s d
                 WHERE d.varid = writedd%1$s.varid
                   AND velm_in_slot(d.datestamp, writedd%1$s.slotstarttime, writedd%1$s.slotendtime);
                INSERT INTO datadd%1$s AS d (datestamp, varid, curvalue, textvalue, status, forced, audituser, audittimestamp)
                VALUES (writedd%1$s."date", writedd%1$s.varid, writedd%1$s."value", writedd%1$s.textvalue,
                        coalesce(writedd%1$s.status, 0), coalesce(keep, 0), writedd%1$s.audituser, localtimestamp(0))
                ON CONFLICT (varid, datestamp) DO UPDATE
                   SET curvalue = excluded.curvalue, textvalue = excluded.textvalue, status = excluded.status,
                       audituser = excluded.audituser, audittimestamp = excluded.audittimestamp;
            END
            $b$;
        $f$, s);

        -- Seek the value of one slot.
        EXECUTE format($f$
            CREATE FUNCTION seekfdd%1$s(datestamp_1 timestamp, varid_2 integer,
                                         OUT curvalue_3 double precision, OUT textvalue_4 varchar,
                                         OUT varid_5 integer, OUT audituser varchar,
                                         OUT audittimestamp timestamp, OUT datestamp_out timestamp,
                                         slotstarttime timestamp, slotendtime timestamp,
                                         OUT status integer, OUT forced integer)
            LANGUAGE plpgsql AS $b$
            #variable_conflict use_column
            BEGIN
                SELECT d.curvalue, d.textvalue, d.varid, d.audituser, d.audittimestamp, d.datestamp, d.status, d.forced
                  INTO seekfdd%1$s.curvalue_3, seekfdd%1$s.textvalue_4, seekfdd%1$s.varid_5,
                       seekfdd%1$s.audituser, seekfdd%1$s.audittimestamp, seekfdd%1$s.datestamp_out,
                       seekfdd%1$s.status, seekfdd%1$s.forced
                  FROM datadd%1$s d
                 WHERE d.varid = seekfdd%1$s.varid_2
                   AND velm_in_slot(d.datestamp, seekfdd%1$s.slotstarttime, seekfdd%1$s.slotendtime)
                 ORDER BY d.datestamp LIMIT 1;
            END
            $b$;
        $f$, s);

        -- The n-th value (1 = the first) of a variable in [start, end), by date stamp.
        EXECUTE format($f$
            CREATE FUNCTION seeknextdd%1$s(varid_in integer, slotstart_in timestamp, slotend_in timestamp,
                                            topnum_in integer, OUT varid_out integer,
                                            OUT datestamp_out timestamp, OUT curvalue_out double precision,
                                            OUT textvalue_out varchar, OUT audituser_out varchar,
                                            OUT audittimestamp_out timestamp, OUT status_out integer,
                                            OUT forced_out integer)
            LANGUAGE plpgsql AS $b$
            #variable_conflict use_column
            BEGIN
                SELECT d.varid, d.datestamp, d.curvalue, d.textvalue, d.audituser, d.audittimestamp, d.status, d.forced
                  INTO seeknextdd%1$s.varid_out, seeknextdd%1$s.datestamp_out, seeknextdd%1$s.curvalue_out,
                       seeknextdd%1$s.textvalue_out, seeknextdd%1$s.audituser_out,
                       seeknextdd%1$s.audittimestamp_out, seeknextdd%1$s.status_out, seeknextdd%1$s.forced_out
                  FROM datadd%1$s d
                 WHERE d.varid = seeknextdd%1$s.varid_in
                   AND velm_in_slot(d.datestamp, seeknextdd%1$s.slotstart_in, seeknextdd%1$s.slotend_in)
                 ORDER BY d.datestamp
                OFFSET greatest(coalesce(seeknextdd%1$s.topnum_in, 1), 1) - 1 LIMIT 1;
            END
            $b$;
        $f$, s);

        EXECUTE format($f$
            CREATE FUNCTION deletedd%1$s(slotstarttime timestamp, varid integer, audituser varchar,
                                          slotendtime timestamp)
            RETURNS void LANGUAGE plpgsql AS $b$
            #variable_conflict use_column
            BEGIN
                DELETE FROM datadd%1$s d
                 WHERE d.varid = deletedd%1$s.varid
                   AND velm_in_slot(d.datestamp, deletedd%1$s.slotstarttime, deletedd%1$s.slotendtime);
            END
            $b$;
        $f$, s);

        EXECUTE format($f$
            CREATE FUNCTION setfdd%1$s(slotstarttime timestamp, slotendtime timestamp, varid integer,
                                        audituser varchar, forced integer)
            RETURNS void LANGUAGE plpgsql AS $b$
            #variable_conflict use_column
            BEGIN
                UPDATE datadd%1$s d
                   SET forced = coalesce(setfdd%1$s.forced, 0), audituser = setfdd%1$s.audituser,
                       audittimestamp = localtimestamp(0)
                 WHERE d.varid = setfdd%1$s.varid
                   AND velm_in_slot(d.datestamp, setfdd%1$s.slotstarttime, setfdd%1$s.slotendtime);
            END
            $b$;
        $f$, s);

        -- Comments of the interval table.
        EXECUTE format($f$
            CREATE FUNCTION seekdd%1$s_c(varid_in integer, OUT comment_out varchar, OUT audituser varchar,
                                          OUT audittimestamp timestamp, slotstarttime timestamp,
                                          slotendtime timestamp)
            LANGUAGE plpgsql AS $b$
            #variable_conflict use_column
            BEGIN
                SELECT c.comment, c.audituser, c.audittimestamp
                  INTO seekdd%1$s_c.comment_out, seekdd%1$s_c.audituser, seekdd%1$s_c.audittimestamp
                  FROM datadd%1$s_c c
                 WHERE c.varid = seekdd%1$s_c.varid_in
                   AND velm_in_slot(c.datestamp, seekdd%1$s_c.slotstarttime, seekdd%1$s_c.slotendtime)
                 ORDER BY c.datestamp LIMIT 1;
            END
            $b$;
        $f$, s);

        EXECUTE format($f$
            CREATE FUNCTION writedd%1$s_c(datestamp_1 timestamp, varid_2 integer, comment_in varchar,
                                           audituser varchar, slotstarttime timestamp, slotendtime timestamp)
            RETURNS void LANGUAGE plpgsql AS $b$
            #variable_conflict use_column
            BEGIN
                DELETE FROM datadd%1$s_c c
                 WHERE c.varid = writedd%1$s_c.varid_2
                   AND velm_in_slot(c.datestamp, writedd%1$s_c.slotstarttime, writedd%1$s_c.slotendtime);
                INSERT INTO datadd%1$s_c AS c (datestamp, varid, comment, audituser, audittimestamp)
                VALUES (writedd%1$s_c.datestamp_1, writedd%1$s_c.varid_2, writedd%1$s_c.comment_in,
                        writedd%1$s_c.audituser, localtimestamp(0))
                ON CONFLICT (varid, datestamp) DO UPDATE
                   SET comment = excluded.comment, audituser = excluded.audituser,
                       audittimestamp = excluded.audittimestamp;
            END
            $b$;
        $f$, s);

        EXECUTE format($f$
            CREATE FUNCTION deletedd%1$s_c(slotstarttime timestamp, varid_2 integer, slotendtime timestamp,
                                            audituser varchar)
            RETURNS void LANGUAGE plpgsql AS $b$
            #variable_conflict use_column
            BEGIN
                DELETE FROM datadd%1$s_c c
                 WHERE c.varid = deletedd%1$s_c.varid_2
                   AND velm_in_slot(c.datestamp, deletedd%1$s_c.slotstarttime, deletedd%1$s_c.slotendtime);
            END
            $b$;
        $f$, s);
    END LOOP;
END
$outer$;

-- The daily table: one row per variable and day, stamped at 00:00.

CREATE FUNCTION writedtbl("date" timestamp, varid integer, "value" double precision, textvalue varchar,
                          audituser varchar, status integer)
RETURNS void LANGUAGE plpgsql AS $b$
#variable_conflict use_column
BEGIN
    INSERT INTO datatbl AS d (datestamp, varid, curvalue, textvalue, status, forced, audituser, audittimestamp)
    VALUES (date_trunc('day', writedtbl."date"), writedtbl.varid, writedtbl."value", writedtbl.textvalue,
            coalesce(writedtbl.status, 0), 0, writedtbl.audituser, localtimestamp(0))
    ON CONFLICT (varid, datestamp) DO UPDATE
       SET curvalue = excluded.curvalue, textvalue = excluded.textvalue, status = excluded.status,
           audituser = excluded.audituser, audittimestamp = excluded.audittimestamp;
END
$b$;

CREATE FUNCTION seekddatevarid(datestamp_1 timestamp, varid_2 integer,
                               OUT curvalue_3 double precision, OUT textvalue_4 varchar, OUT varid_5 integer,
                               OUT audituser varchar, OUT audittimestamp timestamp, OUT forced integer,
                               OUT status integer)
LANGUAGE plpgsql AS $b$
#variable_conflict use_column
BEGIN
    SELECT d.curvalue, d.textvalue, d.varid, d.audituser, d.audittimestamp, d.forced, d.status
      INTO seekddatevarid.curvalue_3, seekddatevarid.textvalue_4, seekddatevarid.varid_5,
           seekddatevarid.audituser, seekddatevarid.audittimestamp, seekddatevarid.forced,
           seekddatevarid.status
      FROM datatbl d
     WHERE d.varid = seekddatevarid.varid_2 AND d.datestamp = date_trunc('day', seekddatevarid.datestamp_1);
END
$b$;

CREATE FUNCTION deletedtbl("date" timestamp, varid integer, audituser varchar)
RETURNS void LANGUAGE plpgsql AS $b$
#variable_conflict use_column
BEGIN
    DELETE FROM datatbl d WHERE d.varid = deletedtbl.varid AND d.datestamp = date_trunc('day', deletedtbl."date");
END
$b$;

CREATE FUNCTION setforced("date" timestamp, varid integer, audituser varchar, forced integer)
RETURNS void LANGUAGE plpgsql AS $b$
#variable_conflict use_column
BEGIN
    UPDATE datatbl d
       SET forced = coalesce(setforced.forced, 0), audituser = setforced.audituser, audittimestamp = localtimestamp(0)
     WHERE d.varid = setforced.varid AND d.datestamp = date_trunc('day', setforced."date");
END
$b$;

-- Daily comments. (The audit parameter of writetbl_c is spelt with a double t.)
CREATE FUNCTION writetbl_c("date" timestamp, "varId" integer, comment_in varchar, audittuser varchar)
RETURNS void LANGUAGE plpgsql AS $b$
#variable_conflict use_column
BEGIN
    INSERT INTO datatbl_c AS c (datestamp, varid, comment, audituser, audittimestamp)
    VALUES (date_trunc('day', writetbl_c."date"), writetbl_c."varId", writetbl_c.comment_in,
            writetbl_c.audittuser, localtimestamp(0))
    ON CONFLICT (varid, datestamp) DO UPDATE
       SET comment = excluded.comment, audituser = excluded.audituser, audittimestamp = excluded.audittimestamp;
END
$b$;

CREATE FUNCTION deletecmts("date" timestamp, "varId" integer, audituser varchar)
RETURNS void LANGUAGE plpgsql AS $b$
#variable_conflict use_column
BEGIN
    DELETE FROM datatbl_c c WHERE c.varid = deletecmts."varId" AND c.datestamp = date_trunc('day', deletecmts."date");
END
$b$;
