#pragma once

#include <memory>

#include "platform/host.hpp"
#include "plugins/store/settings_store.hpp"

namespace zenlark {

// The "store" namespace: load (the whole snapshot), set and remove. Requests are
// handled on the main thread in arrival order, and each is answered only after
// its write is committed.
class StorePlugin final : public Plugin {
  public:
    void attach(HostServices& services) override;
    void shutdown() override { m_store.reset(); }

  private:
    Result<SettingsStore*> store();

    std::filesystem::path m_file;
    std::unique_ptr<SettingsStore> m_store;
};

} // namespace zenlark
