// Key chains of the variable store: sorted chains of 15-entry key nodes.
//
// A lookup walks the chain to the node that holds (or would hold) the key
// and then halves within the node. A record may hold tens of thousands of
// members, so a chain that grows past a few nodes gets a directory from each
// node's first key to the node, kept by its first node: the walk then becomes
// one ordered-map search and lookups stay flat however long the chain grows.
// The directory only shortcuts the walk; the node found is the one the walk
// would find, so insertion places and node splits do not depend on it.
#include <cstdlib>
#include <map>

#include "core/lang/varstore.h"

struct zvarindex {
  std::map<uint32_t, zvarnode*> first;  // first key of every node -> node
};

namespace {

// Chains of more nodes than this get a directory on their next search.
constexpr int kDirectoryAfterNodes = 6;

uint32_t magnitude(int32_t key) {
  return key < 0 ? static_cast<uint32_t>(-static_cast<int64_t>(key)) : static_cast<uint32_t>(key);
}

// Freed nodes kept for the next chains: a procedure's own variables make a
// chain at every entry of its level and free it at the end.
constexpr int kKeptNodesMax = 64;
zvarnode* gkeptnodes = nullptr;
int gkeptcount = 0;

zvarnode* newnode() {
  zvarnode* node = gkeptnodes;
  if (node == nullptr) return new zvarnode{};
  gkeptnodes = node->next;
  --gkeptcount;
  *node = zvarnode{};
  return node;
}

void dropnode(zvarnode* node) {
  if (gkeptcount >= kKeptNodesMax) {
    delete node;
    return;
  }
  node->next = gkeptnodes;
  gkeptnodes = node;
  ++gkeptcount;
}

void builddirectory(zvarnode* head) {
  auto* dir = new zvarindex;
  for (zvarnode* n = head; n != nullptr; n = n->next)
    if (n->count > 0) dir->first.emplace(n->keys[0], n);
  head->index = dir;
}

// The node's directory entry changes from oldkey to its present first key.
void rekey(zvarindex* dir, zvarnode* node, uint32_t oldkey) {
  if (dir == nullptr || node->count == 0 || node->keys[0] == oldkey) return;
  auto it = dir->first.find(oldkey);
  if (it != dir->first.end() && it->second == node) dir->first.erase(it);
  dir->first[node->keys[0]] = node;
}

// The node a walk from the head stops at for magnitude k.
zvarnode* findnode(zvarnode* head, uint32_t k) {
  if (head->index != nullptr) {
    auto& map = head->index->first;
    auto it = map.upper_bound(k);
    if (it == map.begin()) return head;
    --it;
    zvarnode* x = it->second;
    if (x->next == nullptr || x->keys[x->count - 1] >= k) return x;
    return x->next;
  }
  zvarnode* node = head;
  int walked = 0;
  while (node->next != nullptr && node->count > 0 && node->keys[node->count - 1] < k) {
    node = node->next;
    ++walked;
  }
  if (walked > kDirectoryAfterNodes) builddirectory(head);
  return node;
}

}  // namespace

void searchkeynode(int32_t key, zvarnode* head, zvarnode** node, int* position, uint16_t* index) {
  *index = 0;
  *position = 1;
  *node = nullptr;
  if (head == nullptr) return;
  const uint32_t k = magnitude(key);
  zvarnode* n = findnode(head, k);
  *node = n;
  // Fixed start and three halvings: every position of a 15-entry node is
  // reached with at most four comparisons.
  int pos = 8;
  int step = 8;
  bool found = false;
  for (int round = 0; round < 3; ++round) {
    step /= 2;
    if (pos > n->count || n->keys[pos - 1] > k) {
      pos -= step;
    } else if (n->keys[pos - 1] < k) {
      pos += step;
    } else {
      found = true;
      break;
    }
  }
  if (!found && pos <= n->count && n->keys[pos - 1] == k) found = true;
  if (found) {
    *position = pos;
    *index = n->slots[pos - 1];
    return;
  }
  if (pos > n->count) {
    *position = n->count + 1 < pos ? n->count + 1 : pos;
  } else if (n->keys[pos - 1] < k) {
    *position = pos + 1;
  } else {
    *position = pos;
  }
}

void insertkeynode(int32_t key, zvarnode** head, zvarnode* node, int position, uint16_t index) {
  notevarstorechange();
  const uint32_t k = magnitude(key);
  if (node == nullptr) {
    zvarnode* n = newnode();
    n->keys[0] = k;
    n->slots[0] = index;
    n->count = 1;
    n->next = *head;
    if (*head != nullptr) {
      // Only an empty chain should get here; keep a directory with the head.
      n->index = (*head)->index;
      (*head)->index = nullptr;
      if (n->index != nullptr) n->index->first[k] = n;
    }
    *head = n;
    return;
  }
  zvarindex* dir = *head != nullptr ? (*head)->index : nullptr;
  zvarnode* split = nullptr;
  if (node->count >= kVarNodeKeys) {
    // Entries 9..15 move to a new node after this one; 8 stay.
    split = newnode();
    split->next = node->next;
    node->next = split;
    for (int i = 8; i < kVarNodeKeys; ++i) {
      split->keys[i - 8] = node->keys[i];
      split->slots[i - 8] = node->slots[i];
    }
    split->count = kVarNodeKeys - 8;
    node->count = 8;
    if (position > 8) {
      node = split;
      position -= 8;
    }
  }
  if (position < 1) position = 1;
  if (position > node->count + 1) position = node->count + 1;
  const uint32_t oldfirst = node->keys[0];
  for (int i = node->count; i >= position; --i) {
    node->keys[i] = node->keys[i - 1];
    node->slots[i] = node->slots[i - 1];
  }
  node->keys[position - 1] = k;
  node->slots[position - 1] = index;
  ++node->count;
  if (dir != nullptr) {
    if (split != nullptr) dir->first[split->keys[0]] = split;
    if (node != split && position == 1) rekey(dir, node, oldfirst);
  }
}

void appendkeynode(int32_t key, zvarnode** head, zvarnode** tail, uint16_t index) {
  notevarstorechange();
  zvarnode* node = *tail;
  if (node == nullptr || node->count >= kVarNodeKeys) {
    zvarnode* n = newnode();
    if (node == nullptr) {
      n->next = nullptr;
      if (*head == nullptr) {
        *head = n;
      } else {
        // A tail was not given for a chain that has nodes: find its end.
        zvarnode* last = *head;
        while (last->next != nullptr) last = last->next;
        last->next = n;
      }
    } else {
      node->next = n;
    }
    node = n;
    *tail = n;
  }
  node->keys[node->count] = magnitude(key);
  node->slots[node->count] = index;
  ++node->count;
  if (node->count == 1 && *head != node && (*head)->index != nullptr)
    (*head)->index->first[node->keys[0]] = node;
}

void removekeynode(zvarnode** head, int position, zvarnode* node) {
  notevarstorechange();
  if (node == nullptr || position < 1 || position > node->count) return;
  zvarindex* dir = *head != nullptr ? (*head)->index : nullptr;
  const uint32_t oldfirst = node->keys[0];
  for (int i = position; i < node->count; ++i) {
    node->keys[i - 1] = node->keys[i];
    node->slots[i - 1] = node->slots[i];
  }
  --node->count;
  if (node->count > 0) {
    if (position == 1) rekey(dir, node, oldfirst);
    return;
  }
  // Unlink the emptied node.
  if (dir != nullptr) {
    auto it = dir->first.find(oldfirst);
    if (it != dir->first.end() && it->second == node) dir->first.erase(it);
  }
  if (*head == node) {
    *head = node->next;
    if (*head != nullptr) {
      (*head)->index = dir;
    } else {
      delete dir;
    }
  } else {
    zvarnode* prev = nullptr;
    if (dir != nullptr) {
      auto it = dir->first.lower_bound(oldfirst);
      if (it != dir->first.begin()) prev = std::prev(it)->second;
      if (prev != nullptr && prev->next != node) prev = nullptr;
    }
    if (prev == nullptr) {
      prev = *head;
      while (prev != nullptr && prev->next != node) prev = prev->next;
    }
    if (prev != nullptr) prev->next = node->next;
  }
  node->index = nullptr;
  dropnode(node);
}

void freekeychain(zvarnode** head) {
  notevarstorechange();
  zvarnode* node = *head;
  *head = nullptr;
  if (node != nullptr) {
    delete node->index;
    node->index = nullptr;
  }
  while (node != nullptr) {
    zvarnode* next = node->next;
    dropnode(node);
    node = next;
  }
}

int keychaincount(const zvarnode* head) {
  int n = 0;
  for (const zvarnode* node = head; node != nullptr; node = node->next) n += node->count;
  return n;
}
