/* A GSSAPI library for tests that lacks gss_accept_sec_context; built with
   GSS_STUB_COMPLETE it has one, and every context it makes completes at
   once without the mutual flag. */
int gss_release_cred(void) { return 0; }
int gss_release_buffer(void) { return 0; }
int gss_import_name(void) { return 0; }
int gss_display_name(void) { return 0; }
int gss_release_name(void) { return 0; }
int gss_init_sec_context(void) { return 0; }
int gss_delete_sec_context(void) { return 0; }
int gss_display_status(void) { return 0; }
#ifdef GSS_STUB_COMPLETE
int gss_accept_sec_context(void) { return 0; }
#endif
