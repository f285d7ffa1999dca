-- Releases of the terminal. Inserting a release tells listening gateways,
-- which publish the manifest and broadcast "release" to the terminals.

CREATE FUNCTION revodivi.notify_release() RETURNS trigger
LANGUAGE plpgsql
SET search_path = revodivi, pg_temp
AS $$
DECLARE
    v_payload text := jsonb_build_object('id', NEW.id, 'version', NEW.version, 'manifest', NEW.manifest)::text;
BEGIN
    -- Notification payloads are limited to 8000 bytes; a larger manifest is
    -- announced by version only.
    IF octet_length(v_payload) > 7900 THEN
        v_payload := jsonb_build_object('id', NEW.id, 'version', NEW.version)::text;
    END IF;
    PERFORM pg_notify('revodivi_release', v_payload);
    RETURN NEW;
END
$$;
CREATE TRIGGER releases_notify AFTER INSERT ON revodivi.releases
    FOR EACH ROW EXECUTE FUNCTION revodivi.notify_release();

-- For operators: records a release from its manifest (the JSON served as
-- production/latest.json) and returns its id.
CREATE FUNCTION revodivi.publish_release(p_manifest jsonb) RETURNS bigint
LANGUAGE plpgsql VOLATILE
SET search_path = revodivi, pg_temp
AS $$
DECLARE
    v_id bigint;
BEGIN
    IF p_manifest IS NULL OR jsonb_typeof(p_manifest) <> 'object'
       OR jsonb_typeof(p_manifest -> 'version') IS DISTINCT FROM 'string' THEN
        RAISE EXCEPTION 'A release manifest needs a version' USING ERRCODE = '22023';
    END IF;
    INSERT INTO revodivi.releases (version, manifest) VALUES (p_manifest ->> 'version', p_manifest)
    RETURNING id INTO v_id;
    RETURN v_id;
END
$$;
