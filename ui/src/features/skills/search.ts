/** Whether the name or the category holds the search text, ignoring case. */
export function matchesNameOrCategory(
  item: { name: string; category: string },
  query: string,
): boolean {
  const needle = query.toLowerCase();
  return item.name.toLowerCase().includes(needle) || item.category.toLowerCase().includes(needle);
}
