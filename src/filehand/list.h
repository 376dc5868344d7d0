// Singly linked lists of untyped pointers. A list never owns its elements.
#pragma once

struct ListNodeStruct {
  void* element;         // the stored pointer (not owned)
  ListNodeStruct* next;  // following node, null at the end
};

struct ListStruct {
  int elementCount;          // number of nodes
  ListNodeStruct* firstNode; // null when empty
  ListNodeStruct* lastNode;  // last node of the chain, null when empty
};

typedef void (*ListElementFunc)(void* element);
typedef void* (*ListUpdateFunc)(void* element);

// New empty list; null if out of memory.
ListStruct* NewList();
// New list holding one element; null if out of memory.
ListStruct* NewSingletonList(void* element);
// New node with next null; null if out of memory.
ListNodeStruct* NewListNode(void* element);

// Appends at the end; false (list unchanged) if no node can be allocated.
bool AddElementToList(void* element, ListStruct* list);
// Removes every node holding this pointer; the element is not freed.
void RemoveElementFromList(void* element, ListStruct* list);
// Removes all nodes; the elements are not freed.
void ClearList(ListStruct* list);
// Frees all nodes and the list record; the elements are not freed.
void DisposeList(ListStruct* list);

// First / last node of a non-empty list.
ListNodeStruct* FirstNode(const ListStruct* list);
ListNodeStruct* LastNode(const ListStruct* list);
int ListSize(const ListStruct* list);

// Calls fn(element) for every node in order.
void ListTraverseElements(ListElementFunc fn, ListStruct* list);
// Replaces every element by fn(element), in order.
void ListUpdateElements(ListUpdateFunc fn, ListStruct* list);
