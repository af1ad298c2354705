#pragma once

#include <libssh/callbacks.h>
#include <libssh/libssh.h>

namespace vorn::exec {

// libssh, loaded on first use rather than linked: only the remote commands
// need it, and it would otherwise map itself and its Kerberos dependencies
// into every run. The members are the library's functions of the same names.
struct SshLibrary {
  decltype(&::ssh_channel_change_pty_size) ssh_channel_change_pty_size;
  decltype(&::ssh_channel_close) ssh_channel_close;
  decltype(&::ssh_channel_free) ssh_channel_free;
  decltype(&::ssh_channel_new) ssh_channel_new;
  decltype(&::ssh_channel_open_session) ssh_channel_open_session;
  decltype(&::ssh_channel_request_exec) ssh_channel_request_exec;
  decltype(&::ssh_channel_request_pty_size) ssh_channel_request_pty_size;
  decltype(&::ssh_channel_request_shell) ssh_channel_request_shell;
  decltype(&::ssh_channel_send_eof) ssh_channel_send_eof;
  decltype(&::ssh_channel_window_size) ssh_channel_window_size;
  decltype(&::ssh_channel_write) ssh_channel_write;
  decltype(&::ssh_connect) ssh_connect;
  decltype(&::ssh_disconnect) ssh_disconnect;
  decltype(&::ssh_event_add_fd) ssh_event_add_fd;
  decltype(&::ssh_event_add_session) ssh_event_add_session;
  decltype(&::ssh_event_dopoll) ssh_event_dopoll;
  decltype(&::ssh_event_free) ssh_event_free;
  decltype(&::ssh_event_new) ssh_event_new;
  decltype(&::ssh_event_remove_fd) ssh_event_remove_fd;
  decltype(&::ssh_event_remove_session) ssh_event_remove_session;
  decltype(&::ssh_free) ssh_free;
  decltype(&::ssh_get_error) ssh_get_error;
  decltype(&::ssh_get_server_publickey) ssh_get_server_publickey;
  decltype(&::ssh_get_status) ssh_get_status;
  decltype(&::ssh_key_free) ssh_key_free;
  decltype(&::ssh_key_is_private) ssh_key_is_private;
  decltype(&::ssh_key_type) ssh_key_type;
  decltype(&::ssh_key_type_from_name) ssh_key_type_from_name;
  decltype(&::ssh_key_type_to_char) ssh_key_type_to_char;
  decltype(&::ssh_new) ssh_new;
  decltype(&::ssh_options_set) ssh_options_set;
  decltype(&::ssh_pki_copy_cert_to_privkey) ssh_pki_copy_cert_to_privkey;
  decltype(&::ssh_pki_export_pubkey_base64) ssh_pki_export_pubkey_base64;
  decltype(&::ssh_pki_generate) ssh_pki_generate;
  decltype(&::ssh_pki_import_cert_base64) ssh_pki_import_cert_base64;
  decltype(&::ssh_pki_import_pubkey_base64) ssh_pki_import_pubkey_base64;
  decltype(&::ssh_set_blocking) ssh_set_blocking;
  decltype(&::ssh_set_channel_callbacks) ssh_set_channel_callbacks;
  decltype(&::ssh_string_free_char) ssh_string_free_char;
  decltype(&::ssh_userauth_publickey) ssh_userauth_publickey;
};

// The loaded library. Throws "load libssh.so.4: …" when it cannot be loaded.
const SshLibrary& libssh();

}  // namespace vorn::exec
