#pragma once
#include <algorithm>
#include <vector>

namespace engine {

/// Appends `item` unless the list already holds it (systems' lists of their live components).
template <class T>
void AddUniquePointer(std::vector<T*>& list, T* item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

/// Removes every occurrence of `item`.
template <class T>
void ErasePointer(std::vector<T*>& list, T* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

}  // namespace engine
