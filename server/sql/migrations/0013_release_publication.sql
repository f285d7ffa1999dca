-- A release is out once a gateway has written its manifest to public
-- storage and announced it. The gateway reads the manifest from this table:
-- a notification only says that something changed, since its payload is
-- limited to 8000 bytes and long release notes do not fit. A gateway that
-- was not listening when a release was recorded finds it here when it
-- connects again.

ALTER TABLE revodivi.releases
    ADD COLUMN published_at timestamptz,
    ADD COLUMN publish_error text,
    ADD CONSTRAINT releases_published_or_failed CHECK (published_at IS NULL OR publish_error IS NULL);
-- Releases recorded before went out the old way, or never will: neither is
-- announced again.
UPDATE revodivi.releases SET published_at = created_at;

CREATE OR REPLACE FUNCTION revodivi.notify_release() RETURNS trigger
LANGUAGE plpgsql
SET search_path = revodivi, pg_temp
AS $$
BEGIN
    PERFORM pg_notify('revodivi_release', jsonb_build_object('id', NEW.id)::text);
    RETURN NEW;
END
$$;

-- A version whose publication failed may be published again.
CREATE OR REPLACE FUNCTION revodivi.publish_release(p_manifest jsonb) RETURNS bigint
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
    DELETE FROM revodivi.releases
     WHERE version = p_manifest ->> 'version' AND publish_error IS NOT NULL;
    INSERT INTO revodivi.releases (version, manifest) VALUES (p_manifest ->> 'version', p_manifest)
    RETURNING id INTO v_id;
    RETURN v_id;
END
$$;

-- For operators: records a release and returns once a gateway has written
-- its manifest and announced it. Fails when the gateway could not write it
-- (the release is not announced, and its version may be published again),
-- or when no gateway did so in time (the release stays recorded and goes out
-- when a gateway connects). It commits the release itself, so it cannot run
-- inside a transaction block; for the same reason it has no SET clause and
-- names everything in full.
CREATE PROCEDURE revodivi.publish_release_and_wait(
    p_manifest jsonb,
    p_timeout interval DEFAULT interval '10 seconds',
    INOUT p_id bigint DEFAULT NULL)
LANGUAGE plpgsql
AS $$
DECLARE
    v_deadline timestamptz;
    v_release revodivi.releases;
BEGIN
    p_id := revodivi.publish_release(p_manifest);
    COMMIT;
    v_deadline := clock_timestamp() + p_timeout;
    LOOP
        SELECT * INTO v_release FROM revodivi.releases WHERE id = p_id;
        IF v_release.published_at IS NOT NULL THEN
            RETURN;
        END IF;
        IF v_release.publish_error IS NOT NULL THEN
            RAISE EXCEPTION 'Release % was not published: %', v_release.version, v_release.publish_error
                USING ERRCODE = '58030';
        END IF;
        IF clock_timestamp() >= v_deadline THEN
            RAISE EXCEPTION 'No gateway published release % within %', v_release.version, p_timeout
                USING HINT = 'The release stays recorded and goes out when a gateway connects.';
        END IF;
        PERFORM pg_catalog.pg_sleep(0.02);
    END LOOP;
END
$$;

-- For gateways: the newest release that did not fail (its manifest is the
-- one to serve) and the releases to announce, in the order they were
-- recorded: those no gateway has published yet, and those recorded after
-- p_after_id (the newest id the calling gateway has seen; NULL when it has
-- seen none yet).
CREATE FUNCTION revodivi.releases_to_publish(p_after_id bigint) RETURNS jsonb
LANGUAGE sql STABLE SECURITY DEFINER
SET search_path = revodivi, pg_temp
AS $$
    SELECT jsonb_build_object(
        'last_id', (SELECT coalesce(max(id), 0) FROM releases),
        'newest', (SELECT jsonb_build_object('id', id, 'version', version, 'manifest', manifest)
                     FROM releases WHERE publish_error IS NULL ORDER BY id DESC LIMIT 1),
        'fresh', coalesce((SELECT jsonb_agg(jsonb_build_object('id', id, 'version', version) ORDER BY id)
                             FROM releases
                            WHERE publish_error IS NULL
                              AND (published_at IS NULL OR id > p_after_id)), '[]'::jsonb))
$$;

-- For gateways: what became of releases they tried to publish,
-- {"ids": [...], "error": null or a text}. The first answer for a release
-- stands.
CREATE FUNCTION revodivi.record_release_publication(p_outcome jsonb) RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER
SET search_path = revodivi, pg_temp
AS $$
DECLARE
    v_ids bigint[] := ARRAY(SELECT jsonb_array_elements_text(p_outcome -> 'ids')::bigint);
    v_error text := p_outcome ->> 'error';
BEGIN
    UPDATE releases
       SET published_at = CASE WHEN v_error IS NULL THEN now() END,
           publish_error = v_error
     WHERE id = ANY (v_ids) AND published_at IS NULL AND publish_error IS NULL;
END
$$;

-- The gateway's own login role reads and records releases through these two
-- functions only; the anonymous role reaches neither.
GRANT USAGE ON SCHEMA revodivi TO authenticator;
GRANT EXECUTE ON FUNCTION revodivi.releases_to_publish(bigint) TO authenticator;
GRANT EXECUTE ON FUNCTION revodivi.record_release_publication(jsonb) TO authenticator;
