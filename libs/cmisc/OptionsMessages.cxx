#include "libs/cmisc/OptionsMessages.h"

#include "lib1/plat/Messages.h"

namespace {

  // Texts missing from the other languages' tables fall back to these.
  const plat::Message en[] = {
    {"cmisc_optionsbasic_display", "Display"},
    {"cmisc_optionsbasic_inputs", "Inputs"},
    {"cmisc_optionsbasic_title", "Basic"},
    {"cmisc_optionsbasic_viewonly", "View-only"},
    {"cmisc_optionsconnection_proxy", "Proxies"},
    {"cmisc_optionsconnection_proxy_disable", "Do not use a proxy (recommended)"},
    {"cmisc_optionsconnection_proxy_disable_tip",
     "Connect directly to Zor Server without using a proxy. You should use this option unless "
     "forced to do otherwise."},
    {"cmisc_optionsconnection_proxy_environment", "Use proxy environment variables"},
    {"cmisc_optionsconnection_proxy_environment_tip", "Set proxy settings from environment variables."},
    {"cmisc_optionsconnection_proxy_manual", "Use these proxy settings:"},
    {"cmisc_optionsconnection_proxy_manual_tip",
     "Manually specify a proxy to be used when connecting to Zor Server."},
    {"cmisc_optionsconnection_proxy_password", "Password:"},
    {"cmisc_optionsconnection_proxy_password_tip",
     "Proxy server password. If you are unsure what to put here, ask your network administrator."},
    {"cmisc_optionsconnection_proxy_server", "Server:"},
    {"cmisc_optionsconnection_proxy_server_tip",
     "Hostname:port, IPv4-address:port or [IPv6-address]:port for the proxy server. If you are "
     "unsure what to put here, ask your network administrator."},
    {"cmisc_optionsconnection_proxy_type", "Type:"},
    {"cmisc_optionsconnection_proxy_type_http", "HTTP CONNECT"},
    {"cmisc_optionsconnection_proxy_type_socks", "SOCKS 5"},
    {"cmisc_optionsconnection_proxy_type_tip",
     "Protocol used when communicating with the proxy server. If you are unsure what to select "
     "here, ask your network administrator."},
    {"cmisc_optionsconnection_proxy_username", "User name:"},
    {"cmisc_optionsconnection_proxy_username_tip",
     "Proxy server user name. If you are unsure what to put here, ask your network administrator."},
    {"cmisc_optionsconnection_title", "Connection"},
    {"cmisc_optionsconnection_use_sso", "Use single sign-on if Zor Server supports it"},
    {"cmisc_optionsconnection_validate_proxyserver",
     "The proxy address and port number are not valid. You must enter either hostname:port, "
     "IPv4-address:port or [IPv6-address]:port."},
    {"cmisc_optionsdisplay_adapt_to_network", "Adapt to network speed (recommended)"},
    {"cmisc_optionsdisplay_enable_toolbar", "Enable toolbar"},
    {"cmisc_optionsdisplay_full_screen", "Full screen mode"},
    {"cmisc_optionsdisplay_quality_64", "64 colors"},
    {"cmisc_optionsdisplay_quality_8", "8 colors"},
    {"cmisc_optionsdisplay_quality_all_max_comp", "All available colors, maximum compression"},
    {"cmisc_optionsdisplay_quality_all_med_comp", "All available colors, medium compression"},
    {"cmisc_optionsdisplay_quality_all_min_comp", "All available colors, minimum compression"},
    {"cmisc_optionsdisplay_quality_hundreds", "Hundreds of colors"},
    {"cmisc_optionsdisplay_quality_max", "Best quality"},
    {"cmisc_optionsdisplay_quality_min", "Best compression"},
    {"cmisc_optionsdisplay_scaling", "Scaling"},
    {"cmisc_optionsdisplay_scaling_custom", "Custom scaling:"},
    {"cmisc_optionsdisplay_scaling_custom_by", "x"},
    {"cmisc_optionsdisplay_scaling_custom_height_tip", "The height of the scaled desktop."},
    {"cmisc_optionsdisplay_scaling_custom_tip",
     "Scale the desktop to the specified size or by the specified percentage."},
    {"cmisc_optionsdisplay_scaling_custom_width_tip", "The width of the scaled desktop."},
    {"cmisc_optionsdisplay_scaling_none", "No scaling"},
    {"cmisc_optionsdisplay_scaling_none_tip",
     "Do not scale the desktop. If the Zor Server desktop is larger than the local screen, add "
     "scrollbars in windowed mode or use bump-scrolling in full-screen mode."},
    {"cmisc_optionsdisplay_scaling_preserve_aspect", "Preserve aspect ratio"},
    {"cmisc_optionsdisplay_scaling_preserve_aspect_tip",
     "If scaling is enabled, preserve the aspect ratio of the Zor Server desktop."},
    {"cmisc_optionsdisplay_scaling_units_percent", "Percent"},
    {"cmisc_optionsdisplay_scaling_units_pixels", "Pixels"},
    {"cmisc_optionsdisplay_scaling_units_tip", "Select units of scaling."},
    {"cmisc_optionsdisplay_scaling_win", "Scale to window size"},
    {"cmisc_optionsdisplay_scaling_win_tip", "Scale the desktop to fit inside the Zor Viewer window."},
    {"cmisc_optionsdisplay_title", "Display"},
    {"cmisc_optionsdlg_expert", "Expert"},
    {"cmisc_optionsdlg_f8menu", "&Options..."},
    {"cmisc_optionsdlg_logging", "Create logs"},
    {"cmisc_optionsdlg_save_options", "Use these settings for all new connections"},
    {"cmisc_optionsdlg_switch_advanced", "Advanced..."},
    {"cmisc_optionsdlg_switch_basic", "Basic..."},
    {"cmisc_optionsdlg_tb", "Options"},
    {"cmisc_optionsdlg_title", "Zor Viewer - Options"},
    {"cmisc_optionsdlg_troubleshooting", "Troubleshooting"},
    {"cmisc_optionsinputs_enable_chat", "Enable chat"},
    {"cmisc_optionsinputs_enable_file_transfer", "Enable file transfer"},
    {"cmisc_optionsinputs_enable_keyboard", "Enable keyboard input"},
    {"cmisc_optionsinputs_enable_mouse", "Enable mouse input"},
    {"cmisc_optionsinputs_inputs", "Inputs:"},
    {"cmisc_optionsinputs_inputs_custom", "Custom"},
    {"cmisc_optionsinputs_inputs_disabled", "Disabled (view-only mode)"},
    {"cmisc_optionsinputs_inputs_enabled", "Enabled"},
    {"cmisc_optionsinputs_inputs_tip", "Select an input configuration."},
    {"cmisc_optionsinputs_menu_key", "Menu key:"},
    {"cmisc_optionsinputs_menu_key_none", "none"},
    {"cmisc_optionsinputs_menu_key_tip",
     "A function key to press for a shortcut menu facilitating common operations."},
    {"cmisc_optionsinputs_rate_limit_mouse_moves", "Rate-limit mouse move events"},
    {"cmisc_optionsinputs_rate_limit_mouse_moves_tip",
     "Reduce the number of mouse position events sent to Zor Server. This can avoid connection "
     "problems on some networks."},
    {"cmisc_optionsinputs_share_clipboard", "Share clipboard text with Zor Server"},
    {"cmisc_optionsinputs_share_clipboard_tip",
     "Exchange the contents of the local clipboard text with the host computer."},
    {"cmisc_optionsinputs_title", "Inputs"},
    {"cmisc_param_disable_optionsmodeswitch",
     "Hide the button allowing a user to switch between Basic and Advanced tabs in the Options "
     "dialog."},
    {"cmisc_param_optionsdlg_advanced", "Show the advanced dialog"},
    {"cmisc_param_optionsdlg_savetofile", "Save the settings"},
  };
  const plat::Message de[] = {{"cmisc_optionsdlg_title", "Zor Viewer - Optionen"}};
  const plat::Message es[] = {{"cmisc_optionsdlg_title", "Zor Viewer - Opciones"}};
  const plat::Message fr[] = {{"cmisc_optionsdlg_title", "Zor Viewer - Options"}};

  PLAT_MESSAGE_TABLES(optionsTables, en, de, es, fr);

}

namespace cmisc {

  void registerOptionsTranslations() { optionsTables.registerOnce(); }

}
