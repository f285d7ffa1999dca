-- The anonymous role may call the terminal's procedures and nothing else.
REVOKE ALL ON ALL TABLES IN SCHEMA revodivi FROM PUBLIC;
REVOKE ALL ON ALL SEQUENCES IN SCHEMA revodivi FROM PUBLIC;
REVOKE EXECUTE ON ALL FUNCTIONS IN SCHEMA revodivi FROM PUBLIC;

DO $$
DECLARE
    v_procedure regprocedure;
    v_role text;
BEGIN
    FOR v_procedure IN
        SELECT p.oid::regprocedure
          FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
         WHERE n.nspname = 'public'
           AND p.proname IN (
               'pair_universal_pos_device', 'get_universal_pos_bootstrap', 'search_universal_pos_customers',
               'find_universal_pos_product', 'submit_universal_pos_checkout', 'get_universal_pos_sale_result',
               'list_universal_pos_sales', 'reverse_universal_pos_sale', 'cancel_universal_pos_request',
               'inspect_revodivi_offer', 'preview_revodivi_offer', 'confirm_revodivi_offer',
               'get_revodivi_offer_result', 'cancel_revodivi_offer')
    LOOP
        EXECUTE format('REVOKE ALL ON FUNCTION %s FROM PUBLIC', v_procedure);
        -- Hosted projects grant new functions to their signed-in roles by
        -- default; the terminal never signs in, so they get nothing either.
        FOREACH v_role IN ARRAY ARRAY['authenticated', 'service_role'] LOOP
            IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = v_role) THEN
                EXECUTE format('REVOKE ALL ON FUNCTION %s FROM %I', v_procedure, v_role);
            END IF;
        END LOOP;
        EXECUTE format('GRANT EXECUTE ON FUNCTION %s TO anon', v_procedure);
    END LOOP;
END
$$;
