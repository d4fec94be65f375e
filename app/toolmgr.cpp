#include "app/toolmgr.h"

#include <algorithm>

#include "core/lang/message.h"

void CToolMgr::SetCurrentTool(CTool* tool) {
  if (tool == current_) return;
  if (current_ != nullptr) previoustool_ = current_->GetId();
  current_ = tool;
  if (tool != nullptr) tool->Activate();
}

CTool* CToolMgr::SelectTool(int id) {
  if (current_ != nullptr && current_->GetId() == id) {
    if (current_->IsSuspended()) current_->Suspend(false);
    else current_->Restart();
    return current_;
  }
  auto cached = std::find_if(tools_.begin(), tools_.end(), [id](const auto& t) { return t->GetId() == id; });
  if (cached == tools_.end()) {
    std::unique_ptr<CTool> made = CreateTool(id);
    if (made == nullptr) {
      if (id == kToolNull) return nullptr;
      return SelectTool(kToolNull);
    }
    tools_.insert(tools_.begin(), std::move(made));
    // The least recently used tool that is not current makes room.
    if (tools_.size() > kCachedTools) {
      for (auto it = tools_.end(); it != tools_.begin();) {
        --it;
        if (it->get() != current_) {
          tools_.erase(it);
          break;
        }
      }
    }
    cached = tools_.begin();
  } else {
    std::rotate(tools_.begin(), cached, cached + 1);
    cached = tools_.begin();
  }
  SetCurrentTool(cached->get());
  return current_;
}

void CToolMgr::ReleaseAllTools() {
  current_ = nullptr;
  tools_.clear();
}

std::unique_ptr<CTool> CToolMgr::CreateTool(int id) {
  if (id == kToolNull) return std::make_unique<CTool>(kToolNull);
  clearmsg();
  setmsg("NOTIMP");
  return nullptr;
}

const char* GetToolFeatureName(int command) { return command == 12088 ? "MOVE_TO_LAYER" : ""; }
