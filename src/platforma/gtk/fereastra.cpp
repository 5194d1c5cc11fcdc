// The GTK 3 + WebKitGTK 4.1 window.
//
// The contract with the page is written at the top of platforma/invelis.h.
//
// Threads: every GTK and WebKit call runs on the main thread. Calls of the page run on worker
// threads; their replies and every event come back through g_idle_add (g_main_context_invoke
// would run them on the calling thread while the loop is not running).
#include "platforma/gtk/fereastra.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cassert>
#include <csignal>
#include <cstdio>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platforma/jurnal.h"
#include "platforma/navigare.h"

namespace {

constexpr const char* kOrigine = origineFereastra;
constexpr const char* kSchema = "app";

bool incepeCu(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// WebKit runs its web process inside bubblewrap when asked, and a web process that bubblewrap
// cannot start leaves the window blank for good. So ask only where a trial run of bubblewrap with
// fresh namespaces succeeds (and the D-Bus proxy that the sandbox needs is installed).
bool sandboxPosibil() {
  gchar* bwrap = g_find_program_in_path("bwrap");
  gchar* proxy = g_find_program_in_path("xdg-dbus-proxy");
  bool ok = false;
  if (bwrap && proxy) {
    const gchar* argv[] = {bwrap,           "--ro-bind",         "/",    "/",
                           "--unshare-all", "--die-with-parent", "true", nullptr};
    gint stare = 0;
    ok = g_spawn_sync(
             nullptr, const_cast<gchar**>(argv), nullptr,
             static_cast<GSpawnFlags>(G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
             nullptr, nullptr, nullptr, nullptr, &stare, nullptr) &&
         g_spawn_check_wait_status(stare, nullptr);
  }
  g_free(bwrap);
  g_free(proxy);
  return ok;
}

// Appends the event name as a JSON string; names are plain ASCII ("velkora:<uuid>"), so the
// general encoder is needed only for anything else.
void adaugaNume(std::string& script, const std::string& nume) {
  for (unsigned char c : nume)
    if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') {
      script += jsonText(Json(nume));
      return;
    }
  script += '"';
  script += nume;
  script += '"';
}

class InvelisGtk final : public Invelis, public std::enable_shared_from_this<InvelisGtk> {
 public:
  explicit InvelisGtk(const OptiuniFereastra& o) : optiuni_(o) {}

  void porneste();  // main thread: builds the window and loads the page

  // Invelis, any thread.
  void Emite(const std::string& nume, const std::string& date) override;
  Rezultat<std::string> AlegeFisier(const std::string& titlu) override {
    return alege(titlu, GTK_FILE_CHOOSER_ACTION_OPEN);
  }
  Rezultat<std::string> AlegeFolder(const std::string& titlu) override {
    return alege(titlu, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
  }
  void DeschideURL(const std::string& url) override;
  [[noreturn]] void Fatal(const std::string& mesaj) override { iesireFatala(mesaj); }

 private:
  // Runs `f` on the main thread, later, in the order of the calls.
  static void peFirulPrincipal(std::function<void()> f);
  Rezultat<std::string> alege(const std::string& titlu, GtkFileChooserAction actiune);

  void programeazaGolirea();                                                // caller holds mu_
  void golesteEvenimentele();                                               // main thread
  void seteazaGata(bool gata);                                              // main thread
  void primesteApel(JSCValue* valoare, WebKitScriptMessageReply* raspuns);  // main thread

  static void laCerereApp(WebKitURISchemeRequest* cerere, gpointer self);
  static gboolean laMesaj(WebKitUserContentManager*, JSCValue* valoare,
                          WebKitScriptMessageReply* raspuns, gpointer self);
  static gboolean laPolitica(WebKitWebView*, WebKitPolicyDecision* decizie,
                             WebKitPolicyDecisionType tip, gpointer self);
  static void laIncarcare(WebKitWebView*, WebKitLoadEvent ev, gpointer self);
  static void laProcesPierdut(WebKitWebView* view, WebKitWebProcessTerminationReason,
                              gpointer self);

  OptiuniFereastra optiuni_;
  GtkWidget* fereastra_ = nullptr;
  WebKitWebView* view_ = nullptr;

  std::mutex mu_;  // guards the event queue and the ready flag
  std::vector<std::pair<std::string, std::string>> coada_;
  bool golireProgramata_ = false;
  bool gata_ = false;
};

void InvelisGtk::peFirulPrincipal(std::function<void()> f) {
  auto* sarcina = new std::function<void()>(std::move(f));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer p) -> gboolean {
        (*static_cast<std::function<void()>*>(p))();
        return G_SOURCE_REMOVE;
      },
      sarcina, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

// ---- events -------------------------------------------------------------------------------

void InvelisGtk::Emite(const std::string& nume, const std::string& date) {
  std::lock_guard l(mu_);
  coada_.emplace_back(nume, date);
  programeazaGolirea();
}

void InvelisGtk::programeazaGolirea() {
  // At most one pending callback; it flushes everything queued by then as one batch.
  if (golireProgramata_ || !gata_ || coada_.empty()) return;
  golireProgramata_ = true;
  auto self = shared_from_this();
  peFirulPrincipal([self] { self->golesteEvenimentele(); });
}

void InvelisGtk::golesteEvenimentele() {
  assert(g_main_context_is_owner(g_main_context_default()));
  std::vector<std::pair<std::string, std::string>> lot;
  {
    std::lock_guard l(mu_);
    golireProgramata_ = false;
    if (!gata_) return;  // kept until the page says it is ready again
    lot.swap(coada_);
  }
  if (lot.empty() || view_ == nullptr) return;
  std::string script = "window.__velkoraEvenimente([";
  script.reserve(script.size() + lot.size() * (lot.front().first.size() + 16));
  for (std::size_t i = 0; i < lot.size(); ++i) {
    if (i) script += ',';
    script += '[';
    adaugaNume(script, lot[i].first);
    script += ',';
    script += lot[i].second.empty() ? std::string("null") : lot[i].second;
    script += ']';
  }
  script += "])";
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

void InvelisGtk::seteazaGata(bool gata) {
  std::lock_guard l(mu_);
  gata_ = gata;
  programeazaGolirea();
}

// ---- calls of the page ------------------------------------------------------------------------

gboolean InvelisGtk::laMesaj(WebKitUserContentManager*, JSCValue* valoare,
                             WebKitScriptMessageReply* raspuns, gpointer self) {
  static_cast<InvelisGtk*>(self)->primesteApel(valoare, raspuns);
  return TRUE;
}

void InvelisGtk::primesteApel(JSCValue* valoare, WebKitScriptMessageReply* raspuns) {
  // The message is {op, args}, as an object or as its JSON text.
  std::string text;
  if (jsc_value_is_string(valoare)) {
    gchar* s = jsc_value_to_string(valoare);
    text = s ? s : "";
    g_free(s);
  } else {
    gchar* s = jsc_value_to_json(valoare, 0);
    text = s ? s : "";
    g_free(s);
  }
  JSCContext* context = jsc_value_get_context(valoare);
  auto raspunde = [context, raspuns](const Json& r) {
    std::string t = jsonText(r);
    JSCValue* v = jsc_value_new_from_json(context, t.c_str());
    webkit_script_message_reply_return_value(raspuns, v);
    g_object_unref(v);
  };

  Json mesaj = citesteJson(text);
  std::string op;
  Json args = Json::array();
  if (mesaj.is_object()) {
    if (auto it = mesaj.find("op"); it != mesaj.end() && it->is_string())
      op = it->get<std::string>();
    if (auto it = mesaj.find("args"); it != mesaj.end()) args = *it;
  }
  if (op.empty()) {
    raspunde(Json{{"eroare", "apel de necitit: lipsește numele operației"}});
    return;
  }
  if (op == operatiaGata) {
    raspunde(Json{{"ok", nullptr}});
    seteazaGata(true);
    return;
  }

  // The slow work runs on a worker; the reply goes back on the main thread.
  webkit_script_message_reply_ref(raspuns);
  g_object_ref(context);
  auto self = shared_from_this();
  auto lucru = [self, op = std::move(op), args = std::move(args), context, raspuns] {
    RaspunsApel r = self->optiuni_.apel(op, args);
    Json corp =
        r.fel == FelRaspuns::Ok ? Json{{"ok", std::move(r.rezultat)}} : Json{{"eroare", r.eroare}};
    std::string t = jsonText(corp);
    peFirulPrincipal([t = std::move(t), context, raspuns] {
      JSCValue* v = jsc_value_new_from_json(context, t.c_str());
      webkit_script_message_reply_return_value(raspuns, v);
      g_object_unref(v);
      webkit_script_message_reply_unref(raspuns);
      g_object_unref(context);
    });
  };
  try {
    std::thread(std::move(lucru)).detach();
  } catch (const std::exception& e) {
    raspunde(Json{{"eroare", std::string("nu pot porni apelul: ") + e.what()}});
    webkit_script_message_reply_unref(raspuns);
    g_object_unref(context);
  }
}

// ---- the page's files ----------------------------------------------------------------------

void InvelisGtk::laCerereApp(WebKitURISchemeRequest* cerere, gpointer self) {
  auto* s = static_cast<InvelisGtk*>(self);
  const char* cale = webkit_uri_scheme_request_get_path(cerere);
  const FisierPagina* f = s->optiuni_.pagina(cale ? cale : "/");
  if (f == nullptr) {
    GError* e = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "nu există: %s", cale ? cale : "");
    webkit_uri_scheme_request_finish_error(cerere, e);
    g_error_free(e);
    return;
  }
  GInputStream* flux = g_memory_input_stream_new_from_data(
      f->continut.data(), static_cast<gssize>(f->continut.size()), nullptr);
  WebKitURISchemeResponse* r =
      webkit_uri_scheme_response_new(flux, static_cast<gint64>(f->continut.size()));
  std::string tip(f->tip.substr(0, f->tip.find(';')));
  webkit_uri_scheme_response_set_content_type(r, tip.c_str());
  webkit_uri_scheme_response_set_status(r, 200, "OK");
  SoupMessageHeaders* antete = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(antete, "Content-Type", std::string(f->tip).c_str());
  soup_message_headers_append(antete, "Content-Security-Policy", politicaContinut);
  soup_message_headers_append(antete, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(r, antete);
  webkit_uri_scheme_request_finish_with_response(cerere, r);
  g_object_unref(r);
  g_object_unref(flux);
}

// ---- navigation ----------------------------------------------------------------------------

gboolean InvelisGtk::laPolitica(WebKitWebView*, WebKitPolicyDecision* decizie,
                                WebKitPolicyDecisionType tip, gpointer self) {
  if (tip != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      tip != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decizie);
  WebKitNavigationAction* actiune = webkit_navigation_policy_decision_get_navigation_action(nav);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(actiune));
  std::string_view u = uri ? uri : "";
  auto unde = decideNavigarea(
      u,
      tip == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ? FelNavigare::FereastraNoua
                                                           : FelNavigare::AceeasiPagina,
      webkit_navigation_action_is_user_gesture(actiune) ? Gest::AlUtilizatorului : Gest::FaraGest);
  if (unde == Navigare::InFereastra) {
    webkit_policy_decision_use(decizie);
    return TRUE;
  }
  webkit_policy_decision_ignore(decizie);
  if (unde == Navigare::InSistem) static_cast<InvelisGtk*>(self)->DeschideURL(std::string(u));
  return TRUE;
}

void InvelisGtk::laIncarcare(WebKitWebView*, WebKitLoadEvent ev, gpointer self) {
  // A new document has no subscriptions yet: hold events until it calls "__gata".
  if (ev == WEBKIT_LOAD_STARTED) static_cast<InvelisGtk*>(self)->seteazaGata(false);
}

void InvelisGtk::laProcesPierdut(WebKitWebView* view, WebKitWebProcessTerminationReason,
                                 gpointer self) {
  static_cast<InvelisGtk*>(self)->seteazaGata(false);
  webkit_web_view_reload(view);
}

// ---- dialogs and links -----------------------------------------------------------------------

Rezultat<std::string> InvelisGtk::alege(const std::string& titlu, GtkFileChooserAction actiune) {
  auto promisiune = std::make_shared<std::promise<std::string>>();
  auto viitor = promisiune->get_future();
  auto self = shared_from_this();
  peFirulPrincipal([self, titlu, actiune, promisiune] {
    GtkFileChooserNative* d = gtk_file_chooser_native_new(
        titlu.c_str(), GTK_WINDOW(self->fereastra_), actiune, nullptr, nullptr);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(d), TRUE);
    auto* p = new std::shared_ptr<std::promise<std::string>>(promisiune);
    g_signal_connect(d, "response",
                     G_CALLBACK(+[](GtkNativeDialog* dlg, gint raspuns, gpointer pp) {
                       auto* prom = static_cast<std::shared_ptr<std::promise<std::string>>*>(pp);
                       std::string cale;
                       if (raspuns == GTK_RESPONSE_ACCEPT) {
                         gchar* f = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dlg));
                         if (f) cale = f;
                         g_free(f);
                       }
                       (*prom)->set_value(cale);
                       delete prom;
                       g_object_unref(dlg);
                     }),
                     p);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(d));
  });
  return viitor.get();
}

void InvelisGtk::DeschideURL(const std::string& url) {
  peFirulPrincipal([url] {
    std::string uri = url;
    // A local path may hold spaces and other bytes that a URI must escape.
    if (incepeCu(uri, "file://")) {
      gchar* u = g_filename_to_uri(uri.c_str() + 7, nullptr, nullptr);
      if (u) uri = u;
      g_free(u);
    }
    auto* copie = new std::string(uri);
    g_app_info_launch_default_for_uri_async(
        uri.c_str(), nullptr, nullptr,
        +[](GObject*, GAsyncResult* rez, gpointer p) {
          auto* u = static_cast<std::string*>(p);
          GError* e = nullptr;
          if (!g_app_info_launch_default_for_uri_finish(rez, &e)) {
            std::string linie =
                linieJurnal("nu pot deschide " + *u + ": " + (e ? e->message : "")) + "\n";
            std::fputs(linie.c_str(), stderr);
            if (e) g_error_free(e);
          }
          delete u;
        },
        copie);
  });
}

// ---- the window ------------------------------------------------------------------------------

void InvelisGtk::porneste() {
  fereastra_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* w = GTK_WINDOW(fereastra_);
  gtk_window_set_title(w, optiuni_.titlu.c_str());
  gtk_window_set_default_size(w, optiuni_.latime, optiuni_.inaltime);
  GdkGeometry minim{};
  minim.min_width = optiuni_.latimeMinima;
  minim.min_height = optiuni_.inaltimeMinima;
  gtk_window_set_geometry_hints(w, nullptr, &minim, GDK_HINT_MIN_SIZE);
  gtk_window_set_position(w, GTK_WIN_POS_CENTER);

  GdkRGBA fundal{optiuni_.fundal[0], optiuni_.fundal[1], optiuni_.fundal[2], optiuni_.fundal[3]};
  gchar* culoare = gdk_rgba_to_string(&fundal);
  std::string css = std::string("window { background-color: ") + culoare + "; }";
  g_free(culoare);
  GtkCssProvider* stil = gtk_css_provider_new();
  gtk_css_provider_load_from_data(stil, css.c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(fereastra_), GTK_STYLE_PROVIDER(stil),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(stil);

  WebKitWebContext* context = webkit_web_context_new();
  // Before the first web process starts: only then does the setting apply.
  if (sandboxPosibil()) webkit_web_context_set_sandbox_enabled(context, TRUE);
  // One page, no browsing: the smallest cache model keeps the web process lean.
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_register_uri_scheme(context, kSchema, laCerereApp, this, nullptr);
  WebKitSecurityManager* sec = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(sec, kSchema);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(sec, kSchema);

  WebKitUserContentManager* continut = webkit_user_content_manager_new();
  g_signal_connect(continut, "script-message-with-reply-received::velkora", G_CALLBACK(laMesaj),
                   this);
  webkit_user_content_manager_register_script_message_handler_with_reply(continut, "velkora",
                                                                         nullptr);

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                       "user-content-manager", continut, nullptr));
  g_object_unref(context);
  g_object_unref(continut);
  WebKitSettings* setari = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_developer_extras(setari, FALSE);
  // One page that never navigates: no back/forward cache.
  webkit_settings_set_enable_page_cache(setari, FALSE);
  // A page of text and controls: painted without a GL compositor, no WebGL, no Web Audio.
  webkit_settings_set_hardware_acceleration_policy(setari,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_enable_webgl(setari, FALSE);
  webkit_settings_set_enable_webaudio(setari, FALSE);
  webkit_web_view_set_background_color(view_, &fundal);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(laPolitica), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(laIncarcare), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(laProcesPierdut), this);

  gtk_container_add(GTK_CONTAINER(fereastra_), GTK_WIDGET(view_));
  g_signal_connect(fereastra_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     static_cast<InvelisGtk*>(self)->view_ = nullptr;
                     gtk_main_quit();
                   }),
                   this);
  gtk_widget_show_all(fereastra_);
  webkit_web_view_load_uri(view_, kOrigine);
}

// The window icon: the installed one through the icon theme, else the copies drawn into the
// build folder (pictograme/ beside the program) when run uninstalled.
void seteazaPictograma(const std::string& nume) {
  if (gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), nume.c_str())) {
    gtk_window_set_default_icon_name(nume.c_str());
    return;
  }
  gchar* program = g_file_read_link("/proc/self/exe", nullptr);
  if (program == nullptr) return;
  gchar* dosar = g_path_get_dirname(program);
  GList* lista = nullptr;
  for (const char* marime : {"48x48", "128x128", "256x256"}) {
    std::string fisier = std::string(dosar) + "/pictograme/" + marime + "/" + nume + ".png";
    if (GdkPixbuf* p = gdk_pixbuf_new_from_file(fisier.c_str(), nullptr))
      lista = g_list_append(lista, p);
  }
  if (lista) gtk_window_set_default_icon_list(lista);
  g_list_free_full(lista, g_object_unref);
  g_free(dosar);
  g_free(program);
}

}  // namespace

Rezultat<void> ruleazaFereastra(const OptiuniFereastra& optiuni) {
  // One name for the desktop: the Wayland app id and both halves of WM_CLASS, which the
  // desktop entry names as StartupWMClass.
  g_set_prgname(optiuni.numeProgram.c_str());
  g_set_application_name(optiuni.titlu.c_str());
  if (!gtk_init_check(nullptr, nullptr))
    return Eroare{"nu pot porni interfața grafică (lipsește ecranul?)"};
  gdk_set_program_class(optiuni.numeProgram.c_str());
  seteazaPictograma(optiuni.numeProgram);

  auto invelis = std::make_shared<InvelisGtk>(optiuni);
  invelis->porneste();
  // SIGTERM and SIGINT close the app the way closing the window does.
  auto inchide = +[](gpointer) -> gboolean {
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  };
  g_unix_signal_add(SIGTERM, inchide, nullptr);
  g_unix_signal_add(SIGINT, inchide, nullptr);

  if (optiuni.pornire) {
    try {
      std::thread([invelis, pornire = optiuni.pornire] { pornire(invelis); }).detach();
    } catch (const std::exception& e) {
      return Eroare{std::string("nu pot porni aplicația: ") + e.what()};
    }
  }
  gtk_main();
  if (optiuni.oprire) optiuni.oprire();
  return {};
}
