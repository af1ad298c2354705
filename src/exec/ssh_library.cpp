/*
 * Fills a table of libssh function pointers at run time and hands it out through libssh(), which
 * the rest of the package calls instead of linking the library. The pointer types come from the
 * libssh headers used in the build, while the functions come from the library found on the
 * machine, so the two must agree on their binary interface.
 */
#include "exec/ssh_library.h"

#include "base/shared_library.h"

namespace vorn::exec {

namespace {

SshLibrary load() {
  SharedLibrary library("libssh.so.4");
  // Starts with every pointer null. A member added to SshLibrary needs its own bind call below;
  // without one it stays null, and calling it would crash.
  SshLibrary s{};
  // Each call pairs a member with the symbol's name as text. The compiler does not compare the
  // two, so a name that differs from its member could put a function behind a pointer of the wrong
  // type.
  library.bind(s.ssh_channel_change_pty_size, "ssh_channel_change_pty_size");
  library.bind(s.ssh_channel_close, "ssh_channel_close");
  library.bind(s.ssh_channel_free, "ssh_channel_free");
  library.bind(s.ssh_channel_new, "ssh_channel_new");
  library.bind(s.ssh_channel_open_session, "ssh_channel_open_session");
  library.bind(s.ssh_channel_request_exec, "ssh_channel_request_exec");
  library.bind(s.ssh_channel_request_pty_size, "ssh_channel_request_pty_size");
  library.bind(s.ssh_channel_request_shell, "ssh_channel_request_shell");
  library.bind(s.ssh_channel_send_eof, "ssh_channel_send_eof");
  library.bind(s.ssh_channel_window_size, "ssh_channel_window_size");
  library.bind(s.ssh_channel_write, "ssh_channel_write");
  library.bind(s.ssh_connect, "ssh_connect");
  library.bind(s.ssh_disconnect, "ssh_disconnect");
  library.bind(s.ssh_event_add_fd, "ssh_event_add_fd");
  library.bind(s.ssh_event_add_session, "ssh_event_add_session");
  library.bind(s.ssh_event_dopoll, "ssh_event_dopoll");
  library.bind(s.ssh_event_free, "ssh_event_free");
  library.bind(s.ssh_event_new, "ssh_event_new");
  library.bind(s.ssh_event_remove_fd, "ssh_event_remove_fd");
  library.bind(s.ssh_event_remove_session, "ssh_event_remove_session");
  library.bind(s.ssh_free, "ssh_free");
  library.bind(s.ssh_get_error, "ssh_get_error");
  library.bind(s.ssh_get_server_publickey, "ssh_get_server_publickey");
  library.bind(s.ssh_get_status, "ssh_get_status");
  library.bind(s.ssh_key_free, "ssh_key_free");
  library.bind(s.ssh_key_is_private, "ssh_key_is_private");
  library.bind(s.ssh_key_type, "ssh_key_type");
  library.bind(s.ssh_key_type_from_name, "ssh_key_type_from_name");
  library.bind(s.ssh_key_type_to_char, "ssh_key_type_to_char");
  library.bind(s.ssh_new, "ssh_new");
  library.bind(s.ssh_options_set, "ssh_options_set");
  library.bind(s.ssh_pki_copy_cert_to_privkey, "ssh_pki_copy_cert_to_privkey");
  library.bind(s.ssh_pki_export_pubkey_base64, "ssh_pki_export_pubkey_base64");
  library.bind(s.ssh_pki_generate, "ssh_pki_generate");
  library.bind(s.ssh_pki_import_cert_base64, "ssh_pki_import_cert_base64");
  library.bind(s.ssh_pki_import_pubkey_base64, "ssh_pki_import_pubkey_base64");
  library.bind(s.ssh_set_blocking, "ssh_set_blocking");
  library.bind(s.ssh_set_channel_callbacks, "ssh_set_channel_callbacks");
  library.bind(s.ssh_string_free_char, "ssh_string_free_char");
  library.bind(s.ssh_userauth_publickey, "ssh_userauth_publickey");
  return s;
}

}  // namespace

// The loader is a template argument, so the table is tied to this one load function. Callers get a
// reference to a const table and cannot rebind its members.
const SshLibrary& libssh() { return loadOnce<SshLibrary, load>(); }

}  // namespace vorn::exec
