#pragma once

#include <memory>

#include "DG/detail/Records.hpp"

namespace DG {
class BrowserBase;
class Dialog;
class ModalDialog;
}  // namespace DG

// The host's bookkeeping of windows, for the DG classes themselves (tests use DG/HostUi.hpp).
namespace vhost::ui::detail {

short NewPanelId();
void AddPanelRecord(const std::shared_ptr<DG::PanelRecord>& record);
void AddBrowserRecord(const std::shared_ptr<DG::BrowserRecord>& record);
void AddLiveDialog(DG::Dialog* dialog);
void RemoveLiveDialog(DG::Dialog* dialog);
void AddLiveBrowser(DG::BrowserBase* browser);
void RemoveLiveBrowser(DG::BrowserBase* browser);
void PushModal(DG::ModalDialog* dialog);
void PopModal(DG::ModalDialog* dialog);  // removes it wherever it stands

void SetHotKeysEnabled(bool enabled);

void RunModalOpenedHooks(DG::ModalDialog& dialog);
void RunPageLoadHooks(DG::BrowserBase& browser, const GS::UniString& url);
void RunScriptHooks(DG::BrowserBase& browser, const GS::UniString& script);

}  // namespace vhost::ui::detail
