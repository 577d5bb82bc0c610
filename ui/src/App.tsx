export function App() {
  return <main>Zenlark</main>;
}
