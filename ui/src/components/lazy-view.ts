import { lazy, type ComponentType, type LazyExoticComponent } from "react";

/** A component whose module is fetched on its first render, or earlier through `preload`. */
export type LazyView<P> = LazyExoticComponent<ComponentType<P>> & {
  /** Starts the fetch now; a failure shows where the component renders. */
  preload(): void;
};

/** The props of a component type; `never` for anything else. */
type PropsOf<C> = C extends (props: infer P) => unknown
  ? P
  : C extends new (props: infer P) => unknown
    ? P
    : never;

/**
 * The export `name` of the module `load` fetches, as a component that loads
 * on first render (inside a Suspense boundary). Views are named exports, and
 * a registration that imported them would put them in the document's start.
 */
export function lazyNamed<M, K extends keyof M & string>(
  load: () => Promise<M>,
  name: K,
): LazyView<PropsOf<M[K]>> {
  type View = ComponentType<PropsOf<M[K]>>;
  let loading: Promise<{ default: View }> | null = null;
  const fetchView = () =>
    (loading ??= load().then((module) => ({ default: module[name] as View })));
  return Object.assign(lazy(fetchView), {
    preload() {
      fetchView().catch(() => undefined);
    },
  });
}

/** Whether a component is a lazy view (so it can be preloaded). */
export function isLazyView(component: object): component is LazyView<never> {
  return typeof (component as Partial<LazyView<never>>).preload === "function";
}
