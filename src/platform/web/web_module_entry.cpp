// The module's factory: the one function the program looks up after loading
// "spindora-web.so" (platform/modules/web_module.h).

#include "platform/modules/web_views.h"
#include "platform/web/browser_view.h"
#include "platform/web/leaflet_map_view.h"
#include "platform/web/sign_in_view.h"
#include "platform/web/video_chat_view.h"

namespace {

// Keeps no state: each call makes a new view and hands the parent on, so one instance serves the
// whole program.
class TWebEngineModule : public IWebModule {
public:
  IBrowserView* createBrowserView(const QString& storageName, QWidget* parent) override {
    return new TBrowserView(storageName, parent);
  }
  ISignInView* createSignInView(QWidget* parent) override { return new TSignInView(parent); }
  IVideoChatView* createVideoChatView(QWidget* parent) override { return new TVideoChatView(parent); }
  std::unique_ptr<IMapView> createMapView(const QString& tileUrl, const QString& attribution,
                                          QWidget* parent) override {
    return std::make_unique<TLeafletMapView>(tileUrl, attribution, parent);
  }
};

}  // namespace

extern "C" Q_DECL_EXPORT IWebModule* spindoraWebModule(int version) {
  // A caller built for another interface version gets null before it can make a virtual call on a
  // mismatched interface.
  if (version != kWebModuleVersion) return nullptr;
  // Built at the first call with the right version and shared afterwards; callers must not delete
  // it.
  static TWebEngineModule module;
  return &module;
}
