// The baseline of the window benchmarks: a bare WebKitGTK window of the same size showing an
// empty page. Prints "gata" once the page has loaded; runs until SIGTERM.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstdio>

int main() {
  if (!gtk_init_check(nullptr, nullptr)) return 1;
  GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(w), 1380, 880);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(w), view);
  g_signal_connect(view, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent ev, gpointer) {
                     if (ev == WEBKIT_LOAD_FINISHED) {
                       std::puts("gata");
                       std::fflush(stdout);
                     }
                   }),
                   nullptr);
  g_signal_connect(w, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  auto inchide = +[](gpointer) -> gboolean {
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  };
  g_unix_signal_add(SIGTERM, inchide, nullptr);
  gtk_widget_show_all(w);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), "<!doctype html><html><body></body></html>",
                            nullptr);
  gtk_main();
  return 0;
}
