#include "app/eventregistry.h"

#include <algorithm>

BasicEventSubscriber::~BasicEventSubscriber() {
  for (const std::string& name : names_) EventRegistry::Instance().Unsubscribe(this, name);
  names_.clear();
}

bool BasicEventSubscriber::Subscribe(const std::string& name) {
  if (!EventRegistry::Instance().Subscribe(this, name)) return false;
  names_.push_back(name);
  return true;
}

EventRegistry& EventRegistry::Instance() {
  static EventRegistry registry;
  return registry;
}

bool EventRegistry::Subscribe(EventSubscriber* subscriber, const std::string& name) {
  if (IsSubscribed(subscriber, name)) return false;
  lists_[name].push_back(subscriber);
  return true;
}

bool EventRegistry::IsSubscribed(EventSubscriber* subscriber, const std::string& name) const {
  const auto it = lists_.find(name);
  return it != lists_.end() && std::find(it->second.begin(), it->second.end(), subscriber) != it->second.end();
}

bool EventRegistry::Unsubscribe(EventSubscriber* subscriber, const std::string& name) {
  if (!IsSubscribed(subscriber, name)) return false;
  auto& list = lists_[name];
  list.erase(std::remove(list.begin(), list.end(), subscriber), list.end());
  return true;
}

void EventRegistry::Publish(const std::string& name, intptr_t data) {
  const auto it = lists_.find(name);
  if (it == lists_.end()) return;
  // By index: a subscriber may join the event while it is told.
  for (size_t i = 0; i < it->second.size(); ++i) it->second[i]->Notify(name, data);
}
