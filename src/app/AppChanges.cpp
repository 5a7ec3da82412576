#include "app/AppChanges.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<IAppChangeListener*>& Listeners() {
  static std::vector<IAppChangeListener*> listeners;
  return listeners;
}

bool Subscribed(const IAppChangeListener* listener) {
  const std::vector<IAppChangeListener*>& all = Listeners();
  return std::find(all.begin(), all.end(), listener) != all.end();
}

}  // namespace

bool AppChanges::Subscribe(IAppChangeListener* listener) {
  if (!listener || Subscribed(listener)) return false;
  Listeners().push_back(listener);
  return true;
}

void AppChanges::Unsubscribe(IAppChangeListener* listener) {
  std::vector<IAppChangeListener*>& all = Listeners();
  all.erase(std::remove(all.begin(), all.end(), listener), all.end());
}

void AppChanges::Post(const AppChange& change) {
  // The listeners of the moment the notice was posted, each still subscribed when its
  // turn comes (notices are rare: the copy costs nothing that matters).
  const std::vector<IAppChangeListener*> now = Listeners();
  for (IAppChangeListener* l : now)
    if (Subscribed(l)) l->OnAppChange(change);
}

int AppChanges::ListenerCount() { return static_cast<int>(Listeners().size()); }
