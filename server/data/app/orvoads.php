<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta http-equiv="Content-Security-Policy" content="default-src 'self'; style-src 'unsafe-inline'">
<title>Quenmora - A town of small mysteries</title>
<style>
  body { margin: 0; background: #2B2350; color: #FFF6D6; text-align: center;
         font-family: "Noto Sans CJK JP", "Hiragino Sans", sans-serif; }
  main { max-width: 640px; margin: 0 auto; padding: 16px; }
  img { width: 100%; height: auto; border-radius: 12px; border: 4px solid #3A1E2E; }
  h1 { margin: 16px 0 4px; font-size: 1.5em; color: #FFD56A; }
  p { margin: 8px 0; line-height: 1.5; }
  .ja { color: #F2D9E6; font-size: 0.9em; }
  nav { margin: 20px 0 8px; }
  nav a { display: block; margin: 10px auto; padding: 12px 22px; width: 75%; border-radius: 24px;
          background: #F59A3A; color: #3A1E2E; font-weight: bold; text-decoration: none; }
  nav a.second { background: #7FD6CC; }
</style>
</head>
<body>
<main>
  <img src="orvoads/festival.svg" alt="The railway crossing on the festival evening, with lanterns over the road">
  <h1>The festival is coming to town</h1>
  <p>Dad's cafe, the railway crossing, the back alley, the seaside: every corner of the town
     hides a small mystery. Help the brother and sister get everything ready for the festival.</p>
  <p class="ja" lang="ja">お父さんの喫茶店、踏切、裏通り、海辺。<br>町のあちこちに、ちいさななぞがかくれています。<br>兄妹といっしょに、お祭りの準備をしよう！</p>
  <nav>
    <a href="orvoads/quenmora.html">About the game / ゲームについて</a>
    <a class="second" href="orvoads/news.html">What's new / おしらせ</a>
  </nav>
</main>
</body>
</html>
