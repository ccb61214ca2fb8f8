// SPDX-License-Identifier: MIT
/* A yardstick, not part of the product: the demonstration's transcript as a
 * plain C program with stdio would print it. bench/demo_cost.sh builds it
 * with gcc -O2 and counts its instructions beside the demo's. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

struct node {
  int64_t val;
  struct node* next;
};

static struct node* make_node(int64_t val, struct node* next) {
  struct node* node = malloc(sizeof *node);
  if (node == NULL) {
    exit(1);
  }
  node->val = val;
  node->next = next;
  return node;
}

static void add(struct node* head, int64_t val) {
  while (head->next != NULL) {
    head = head->next;
  }
  head->next = make_node(val, NULL);
}

static void insert(struct node* head, int64_t val, int64_t index) {
  for (int64_t moves = 1; moves < index && head->next != NULL; ++moves) {
    head = head->next;
  }
  head->next = make_node(val, head->next);
}

static int64_t index_of(const struct node* node, int64_t val) {
  for (int64_t index = 0; node != NULL; node = node->next, ++index) {
    if (node->val == val) {
      return index;
    }
  }
  return -1;
}

static void dump(const struct node* node) {
  for (; node != NULL; node = node->next) {
    if (node->next != NULL) {
      printf("{%lld %p}\n", (long long)node->val, (void*)node->next);
    } else {
      printf("{%lld <nil>}\n", (long long)node->val);
    }
  }
}

int main(void) {
  struct node head = {12, NULL};
  const int64_t values[] = {4, 7, 22, 65, 2, 3, 1};
  for (size_t i = 0; i < sizeof values / sizeof *values; ++i) {
    add(&head, values[i]);
    dump(&head);
    putchar('\n');
  }
  insert(&head, 10, 4);
  dump(&head);
  putchar('\n');
  insert(&head, 11, 5);
  dump(&head);
  putchar('\n');
  printf("%lld\n", (long long)index_of(&head, 11));

  for (struct node* node = head.next; node != NULL;) {
    struct node* next = node->next;
    free(node);
    node = next;
  }
  return 0;
}
