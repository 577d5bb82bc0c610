import { lazy, type ComponentType, type LazyExoticComponent } from "react";

/** A component whose module is fetched on its first render, or earlier through `preload`. */
export type LazyView<P extends object> = LazyExoticComponent<ComponentType<P>> & {
  /** Starts the fetch now; a failure shows where the component renders. */
  preload(): void;
};

/**
 * The export `name` of the module `load` fetches, as a component that loads
 * on first render (inside a Suspense boundary). Views are named exports, and
 * a registration that imported them would put them in the document's start.
 */
export function lazyNamed<P extends object, K extends string>(
  load: () => Promise<Record<NoInfer<K>, ComponentType<P>>>,
  name: K,
): LazyView<P> {
  let loading: Promise<{ default: ComponentType<P> }> | null = null;
  const fetchView = () => (loading ??= load().then((module) => ({ default: module[name] })));
  return Object.assign(lazy(fetchView), {
    preload() {
      fetchView().catch(() => undefined);
    },
  });
}

/** Whether a component is a lazy view (so it can be preloaded). */
export function isLazyView(component: ComponentType<never>): component is LazyView<never> {
  return typeof (component as Partial<LazyView<never>>).preload === "function";
}
