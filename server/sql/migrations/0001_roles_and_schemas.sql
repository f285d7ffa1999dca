-- Roles and schemas. The anonymous role reaches the data only through the
-- procedures in "public"; tables live in the private schema "revodivi".
-- A hosted project already has these roles; a fresh cluster gets them here.
DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'anon') THEN
        CREATE ROLE anon NOLOGIN NOINHERIT;
    END IF;
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'authenticator') THEN
        -- The password is set by whoever starts the gateway, never here.
        CREATE ROLE authenticator LOGIN NOINHERIT;
    END IF;
    IF NOT pg_has_role('authenticator', 'anon', 'MEMBER') THEN
        GRANT anon TO authenticator;
    END IF;
END
$$;

CREATE SCHEMA IF NOT EXISTS revodivi;
REVOKE ALL ON SCHEMA revodivi FROM PUBLIC;

REVOKE CREATE ON SCHEMA public FROM PUBLIC;
GRANT USAGE ON SCHEMA public TO anon;

-- Functions created from now on are not callable by everyone by default;
-- each procedure meant for the terminal is granted explicitly.
ALTER DEFAULT PRIVILEGES IN SCHEMA public REVOKE EXECUTE ON FUNCTIONS FROM PUBLIC;
ALTER DEFAULT PRIVILEGES IN SCHEMA revodivi REVOKE EXECUTE ON FUNCTIONS FROM PUBLIC;
ALTER DEFAULT PRIVILEGES IN SCHEMA revodivi REVOKE ALL ON TABLES FROM PUBLIC;
